# The toolkit's document base and its examination commands.
pelion_add_test(tst_LoomworkDocument LABEL frameworks/loomwork
  SOURCES tst_LoomworkDocument.cpp LIBS loomwork)
