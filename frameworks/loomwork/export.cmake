# The toolkit's export and printing of a document window's selected graph page.
target_sources(loomwork PRIVATE
  LoomworkDocumentExport.cpp
  LoomworkExport.cpp LoomworkExport.h
  LoomworkPrintable.h)
