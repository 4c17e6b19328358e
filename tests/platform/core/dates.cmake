# User defaults, the Gregorian calendar, the short date formatter and the assertion handler.
pelion_add_test(tst_UserDefaults LABEL platform/core SOURCES tst_UserDefaults.cpp LIBS platform_core)
pelion_add_test(tst_AssertionHandler LABEL platform/core SOURCES tst_AssertionHandler.cpp LIBS platform_core)

# ICU keeps its default time zone per process: one run per zone. The runs are the same executable with a
# different TZ (and, for the formatter, a different user locale).
function(pelion_dates_add_zone_run test zone)
  get_test_property(${test} ENVIRONMENT env)
  string(MAKE_C_IDENTIFIER "${zone}" suffix)
  add_test(NAME ${test}_${suffix} COMMAND ${test})
  set_tests_properties(${test}_${suffix} PROPERTIES LABELS platform/core TIMEOUT 300
    ENVIRONMENT "${env};TZ=${zone};${ARGN}")
endfunction()

pelion_add_test(tst_GregorianCalendar LABEL platform/core SOURCES tst_GregorianCalendar.cpp
  LIBS platform_core ENV TZ=UTC)
pelion_dates_add_zone_run(tst_GregorianCalendar America/New_York)
pelion_dates_add_zone_run(tst_GregorianCalendar Pacific/Auckland)
pelion_dates_add_zone_run(tst_GregorianCalendar Australia/Lord_Howe)

pelion_add_test(tst_DateFormatter LABEL platform/core SOURCES tst_DateFormatter.cpp
  LIBS platform_core ENV TZ=UTC PELION_EXPECTED_SHORT_PATTERN=M/d/yy)
pelion_dates_add_zone_run(tst_DateFormatter America/Sao_Paulo LANG=de_DE.UTF-8
  PELION_EXPECTED_SHORT_PATTERN=dd.MM.yy)
