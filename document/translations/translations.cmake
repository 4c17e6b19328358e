# French and German tables for the "BRDocument" texts and the window's form labels. Embedded in the
# library, so every program that shows or exports a document window (Pelion, pelion-doc) carries them.
qt_add_translations(document
  TS_FILES ${CMAKE_CURRENT_LIST_DIR}/pelion_fr.ts ${CMAKE_CURRENT_LIST_DIR}/pelion_de.ts
  RESOURCE_PREFIX /translations)
