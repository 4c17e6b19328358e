# Cocoa drawing semantics on QPainter: the current drawing context, paths, named colours, text drawing,
# guarded drawing passes and output to image, PDF and printer.
target_sources(platform_widgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/BezierPath.cpp ${CMAKE_CURRENT_LIST_DIR}/BezierPath.h
  ${CMAKE_CURRENT_LIST_DIR}/Color.cpp ${CMAKE_CURRENT_LIST_DIR}/Color.h
  ${CMAKE_CURRENT_LIST_DIR}/DrawingContext.cpp ${CMAKE_CURRENT_LIST_DIR}/DrawingContext.h
  ${CMAKE_CURRENT_LIST_DIR}/DrawingOutput.cpp ${CMAKE_CURRENT_LIST_DIR}/DrawingOutput.h
  ${CMAKE_CURRENT_LIST_DIR}/DrawingPass.cpp ${CMAKE_CURRENT_LIST_DIR}/DrawingPass.h
  ${CMAKE_CURRENT_LIST_DIR}/RecordingDrawingContext.cpp ${CMAKE_CURRENT_LIST_DIR}/RecordingDrawingContext.h
  ${CMAKE_CURRENT_LIST_DIR}/StringDrawing.cpp ${CMAKE_CURRENT_LIST_DIR}/StringDrawing.h)
