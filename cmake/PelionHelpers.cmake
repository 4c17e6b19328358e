# pelion_test_home(<test> <variable>)
# The environment that gives a test process home, settings, data, cache, state and runtime folders of its
# own, made empty at configure time.
function(pelion_test_home name variable)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  file(MAKE_DIRECTORY ${home})
  set(${variable}
    HOME=${home}
    XDG_CONFIG_HOME=${home}/config
    XDG_DATA_HOME=${home}/data
    XDG_CACHE_HOME=${home}/cache
    XDG_STATE_HOME=${home}/state
    XDG_RUNTIME_DIR=${home}/runtime
    PARENT_SCOPE)
endfunction()

# pelion_add_test(<name> LABEL <folder> SOURCES <files...> [LIBS <targets...>] [ENV <VAR=value...>]
#                 [DBUS] [COMMAND_PREFIX <args...>])
# One test executable, registered with CTest, labelled by folder and built by that label's target (see
# pelion_add_label_targets). Every test runs offscreen with a fixed
# zone, locale and font set and with its own settings and home folders, so no test sees the user's own.
# DBUS runs the executable inside a private session bus.
function(pelion_add_test name)
  cmake_parse_arguments(T "DBUS" "LABEL" "SOURCES;LIBS;ENV;ARGS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "pelion_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  set_property(GLOBAL APPEND PROPERTY PELION_TEST_LABELS ${T_LABEL})
  string(REPLACE "/" "-" label_target "tests-${T_LABEL}")
  set_property(GLOBAL APPEND PROPERTY PELION_TEST_TARGETS_${label_target} ${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  # Shared helpers are included as "tests/support/...", from the source root.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE PELION_SHARED_DIR="${PELION_SHARED_DIR}")
  if(T_DBUS)
    add_test(NAME ${name} COMMAND dbus-run-session -- $<TARGET_FILE:${name}> ${T_ARGS})
  else()
    add_test(NAME ${name} COMMAND ${name} ${T_ARGS})
  endif()
  set(env
    QT_QPA_PLATFORM=offscreen
    QT_QPA_PLATFORMTHEME=
    QT_ENABLE_HIGHDPI_SCALING=0
    QT_SCALE_FACTOR=1
    TZ=UTC
    LANG=en_US.UTF-8
    LC_ALL=)
  pelion_test_home(${name} home_env)
  # Later entries win, so a test's own ENV overrides the defaults above.
  list(APPEND env ${home_env} ${T_ENV})
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" ENVIRONMENT "${env}" TIMEOUT 300
    PELION_DBUS "${T_DBUS}")
endfunction()

# pelion_add_test_run(<test> <run> [ARGS <arguments...>] [ENV <VAR=value...>])
# Runs <test>'s executable once more, as the CTest test <test>_<run>, with these arguments and variables
# (a time zone or a locale, which a process reads once) and folders of its own; the same labels, bus and
# time limit. One executable serves every run, so it is compiled once.
function(pelion_add_test_run test run)
  cmake_parse_arguments(R "" "" "ARGS;ENV" ${ARGN})
  get_test_property(${test} ENVIRONMENT env)
  get_test_property(${test} LABELS labels)
  get_test_property(${test} PELION_DBUS dbus)
  if(dbus)
    add_test(NAME ${test}_${run} COMMAND dbus-run-session -- $<TARGET_FILE:${test}> ${R_ARGS})
  else()
    add_test(NAME ${test}_${run} COMMAND ${test} ${R_ARGS})
  endif()
  pelion_test_home(${test}_${run} home_env)
  set_tests_properties(${test}_${run} PROPERTIES LABELS "${labels}" TIMEOUT 300 PELION_DBUS "${dbus}"
    ENVIRONMENT "${env};${home_env};${R_ENV}")
endfunction()

# pelion_add_test_part(<test> <part> FUNCTIONS <test functions...> SKIP_MESSAGE <text> [ENV <VAR=value...>])
# Runs some test functions of <test>'s executable as a CTest test of its own, <test>_<part>, which CTest
# reports as skipped (not passed) when the output holds SKIP_MESSAGE, the text those functions QSKIP with
# when what they need (sample files, an optional tool) is missing. The main test leaves those functions
# to the part (PELION_TEST_PARTS_ELSEWHERE, see tests/support/TestParts.h).
function(pelion_add_test_part test part)
  cmake_parse_arguments(P "" "SKIP_MESSAGE" "FUNCTIONS;ENV" ${ARGN})
  pelion_add_test_run(${test} ${part} ARGS ${P_FUNCTIONS} ENV ${P_ENV})
  set_tests_properties(${test}_${part} PROPERTIES SKIP_REGULAR_EXPRESSION "${P_SKIP_MESSAGE}")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT PELION_TEST_PARTS_ELSEWHERE=1)
endfunction()

# pelion_add_zone_runs(<test> <zones...>)
# A run of <test> per time zone, named after the zone (tst_X_America_New_York for America/New_York).
function(pelion_add_zone_runs test)
  foreach(zone IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${zone}" run)
    pelion_add_test_run(${test} ${run} ENV TZ=${zone})
  endforeach()
endfunction()

# pelion_add_label_targets()
# One target per test label, tests-<label> with "/" as "-" (tests-platform-core), that builds the test
# executables of that label and, through their dependencies, everything they run. A build that runs only
# some labels' tests (the sanitizer run of tools/setup.sh test) builds just these.
function(pelion_add_label_targets)
  get_property(labels GLOBAL PROPERTY PELION_TEST_LABELS)
  list(REMOVE_DUPLICATES labels)
  foreach(label IN LISTS labels)
    string(REPLACE "/" "-" label_target "tests-${label}")
    get_property(targets GLOBAL PROPERTY PELION_TEST_TARGETS_${label_target})
    add_custom_target(${label_target})
    add_dependencies(${label_target} ${targets})
  endforeach()
endfunction()
