# pelion-doc csv and export, run as a program. The table's dates and ages depend on the time zone: the
# CSV test runs in two zones, one process each.
foreach(zone IN ITEMS UTC America/New_York)
  string(REPLACE "/" "_" suffix ${zone})
  pelion_add_test(tst_PelionDocCsv_${suffix} LABEL tools SOURCES tst_PelionDocCsv.cpp PelionDocRun.h
    LIBS Qt6::Core ENV TZ=${zone})
  target_compile_definitions(tst_PelionDocCsv_${suffix} PRIVATE PELION_DOC_PROGRAM="$<TARGET_FILE:pelion-doc>")
  add_dependencies(tst_PelionDocCsv_${suffix} pelion-doc)
endforeach()

pelion_add_test(tst_PelionDocExport LABEL tools SOURCES tst_PelionDocExport.cpp PelionDocRun.h
  LIBS Qt6::Gui)
target_compile_definitions(tst_PelionDocExport PRIVATE PELION_DOC_PROGRAM="$<TARGET_FILE:pelion-doc>")
add_dependencies(tst_PelionDocExport pelion-doc)

# pelion-doc csv --deidentify and summary; the date shift works on calendar days, checked in two zones.
foreach(zone IN ITEMS UTC America/New_York)
  string(REPLACE "/" "_" suffix ${zone})
  pelion_add_test(tst_PelionDocResearch_${suffix} LABEL tools SOURCES tst_PelionDocResearch.cpp PelionDocRun.h
    LIBS Qt6::Core ENV TZ=${zone})
  target_compile_definitions(tst_PelionDocResearch_${suffix} PRIVATE PELION_DOC_PROGRAM="$<TARGET_FILE:pelion-doc>")
  add_dependencies(tst_PelionDocResearch_${suffix} pelion-doc)
endforeach()
