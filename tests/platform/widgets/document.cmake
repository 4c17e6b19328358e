# The document architecture: documents and their controller, recent documents, guarded entry points and
# start-up.
pelion_add_test(tst_DocumentController LABEL platform/widgets
  SOURCES tst_DocumentController.cpp LIBS platform_widgets)
