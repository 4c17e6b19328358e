# Cocoa drawing semantics on QPainter.
pelion_add_test(tst_BezierPath LABEL platform/widgets
  SOURCES tst_BezierPath.cpp DrawingTestSupport.h LIBS platform_widgets)
pelion_add_test(tst_StringDrawing LABEL platform/widgets
  SOURCES tst_StringDrawing.cpp DrawingTestSupport.h LIBS platform_widgets)
pelion_add_test(tst_RecordingDrawingContext LABEL platform/widgets
  SOURCES tst_RecordingDrawingContext.cpp DrawingTestSupport.h LIBS platform_widgets)
pelion_add_test(tst_DrawingPass LABEL platform/widgets
  SOURCES tst_DrawingPass.cpp DrawingTestSupport.h LIBS platform_widgets)
pelion_add_test(tst_DrawingOutput LABEL platform/widgets
  SOURCES tst_DrawingOutput.cpp LIBS platform_widgets)
