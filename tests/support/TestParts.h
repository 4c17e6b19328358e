#pragma once

#include <QTest>

// A test function that CTest runs as a test of its own (pelion_add_test_part in cmake/PelionHelpers.cmake),
// so that a missing sample file or tool shows as a skipped test instead of a pass. The main test leaves it
// to that part.
#define PELION_TEST_PART()                                                                                   \
    do {                                                                                                     \
        if (qEnvironmentVariableIsSet("PELION_TEST_PARTS_ELSEWHERE"))                                        \
            QSKIP("run as a test of its own");                                                               \
    } while (false)
