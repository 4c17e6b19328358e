# The toolkit's export and printing of a window page.
pelion_add_test(tst_LoomworkExport LABEL frameworks/loomwork
  SOURCES tst_LoomworkExport.cpp LIBS loomwork)
