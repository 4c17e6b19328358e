# Desktop integration: the program, its desktop entry, MIME type and icon install together and agree.
pelion_add_test(tst_DesktopIntegration LABEL app SOURCES tst_DesktopIntegration.cpp LIBS pelion_app)
target_compile_definitions(tst_DesktopIntegration PRIVATE
  PELION_CMAKE_COMMAND="${CMAKE_COMMAND}" PELION_BUILD_DIR="${CMAKE_BINARY_DIR}")
# Installing copies every built program: build them first.
add_dependencies(tst_DesktopIntegration pelion)
