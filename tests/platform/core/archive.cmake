# The non-keyed archive (typedstream) and the ISO texts of dates.
pelion_add_test(tst_TypedStream LABEL platform/core SOURCES tst_TypedStream.cpp LIBS platform_core)
pelion_add_test(tst_DateIso LABEL platform/core SOURCES tst_DateIso.cpp LIBS platform_core)
# Writing files safely: full disks, names claimed without replacing, leftovers of killed writers.
pelion_add_test(tst_SafeFileWriter LABEL platform/core SOURCES tst_SafeFileWriter.cpp LIBS platform_core)
