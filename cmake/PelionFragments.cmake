# pelion_include_fragments(): includes every *.cmake file beside the calling CMakeLists.txt, in name order.
# Folders whose library is built by several features keep one fragment per feature, each adding its own
# sources (target_sources) or tests, so features join the target independently.
macro(pelion_include_fragments)
  file(GLOB _pelion_fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _pelion_fragments)
  foreach(_fragment IN LISTS _pelion_fragments)
    include(${_fragment})
  endforeach()
endmacro()
