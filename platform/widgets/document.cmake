# The document architecture: documents, their controller, recent documents, guarded entry points and the
# application main.
target_sources(platform_widgets PRIVATE
  Document.cpp Document.h
  DocumentController.cpp DocumentController.h
  DocumentFileCommands.cpp
  DocumentMenus.cpp
  DocumentType.h DocumentTypeRegistry.cpp
  DocumentUserInterface.cpp DocumentUserInterface.h
  DocumentWindow.h
  RecentDocuments.cpp RecentDocuments.h
  Guarded.cpp Guarded.h
  ApplicationMain.cpp ApplicationMain.h
  Autosaver.cpp Autosaver.h
  DocumentDiskChanges.cpp DocumentFileWatcher.h
  SingleInstance.cpp SingleInstance.h)
