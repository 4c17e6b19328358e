# pelion-doc csv and export: the document's own age and score arithmetic, and Pelion's document type
# and windows for the export (run on the offscreen platform).
target_sources(pelion-doc PRIVATE pelion-doc/CommandCsv.cpp pelion-doc/CommandExport.cpp)
target_link_libraries(pelion-doc PRIVATE pelion_app document Qt6::Widgets)
