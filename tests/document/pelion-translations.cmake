# The French and German string tables: every text the code looks up is translated, tabs and carriage
# returns are kept, a missing entry falls back to its key, and start-up picks the table by the system
# locale (one process per locale).
foreach(locale IN ITEMS en_US fr_FR de_DE)
  pelion_add_test(tst_PelionTranslations_${locale} LABEL document SOURCES tst_PelionTranslations.cpp
    LIBS document pelion_app ENV LANG=${locale}.UTF-8)
  target_compile_definitions(tst_PelionTranslations_${locale} PRIVATE PELION_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endforeach()
