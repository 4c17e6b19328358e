# The toolkit's export and printing of a document window's selected graph page.
target_sources(loomwork PRIVATE
  LoomworkDocumentExport.cpp
  LoomworkExport.h LoomworkExportSupport.h
  LoomworkExportCommands.cpp
  LoomworkExportDialogs.cpp
  LoomworkExportFileNames.cpp
  LoomworkExportMenus.cpp
  LoomworkExportRendering.cpp
  LoomworkPrintable.h)
