# The toolkit's graph view base.
pelion_add_test(tst_LoomworkGraphView LABEL frameworks/loomwork
  SOURCES tst_LoomworkGraphView.cpp LIBS loomwork)
