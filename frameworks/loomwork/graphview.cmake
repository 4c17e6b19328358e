# The toolkit's graph view base.
target_sources(loomwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LoomworkGraphView.cpp ${CMAKE_CURRENT_LIST_DIR}/LoomworkGraphView.h)
