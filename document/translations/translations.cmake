# French and German tables for the "BRDocument" texts and the window's form labels. Embedded in the
# library, so every program that shows or exports a document window (Pelion, pelion-doc) carries them,
# and installed beside the program's data, where the start-up looks before the embedded ones.
qt_add_lrelease(document
  TS_FILES ${CMAKE_CURRENT_LIST_DIR}/pelion_fr.ts ${CMAKE_CURRENT_LIST_DIR}/pelion_de.ts
  QM_FILES_OUTPUT_VARIABLE pelion_qm_files)
qt_add_resources(document pelion_translations PREFIX /translations BASE ${CMAKE_CURRENT_BINARY_DIR}
  FILES ${pelion_qm_files})
install(FILES ${pelion_qm_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/pelion/translations COMPONENT pelion)
