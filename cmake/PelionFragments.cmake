# pelion_include_fragments([DIR]): includes every *.cmake file in DIR (default: beside the calling
# CMakeLists.txt), in name order. Folders whose target is built by several features keep one fragment per
# feature, each adding its own sources (target_sources) or tests, so features join the target independently.
macro(pelion_include_fragments)
  set(_pelion_fragment_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(${ARGC} GREATER 0)
    set(_pelion_fragment_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARGV0})
  endif()
  file(GLOB _pelion_fragments CONFIGURE_DEPENDS ${_pelion_fragment_dir}/*.cmake)
  list(SORT _pelion_fragments)
  foreach(_fragment IN LISTS _pelion_fragments)
    include(${_fragment})
  endforeach()
endmacro()
