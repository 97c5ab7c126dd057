#pragma once

#include <QTest>

// QtTest's QTRY_ macros give up after 5 s when no time is named. The tests only wait with them
// (for a login, a listing, a process's end), and a machine busy with other work, or a test run
// on one processor shared with other tests and their servers, can take many times longer than
// that for what comes at once on an idle one. Every wait in the suite, named or not, gives up
// after 40 s: a state that comes passes as soon as it does, and one that never comes still fails
// the test. (A QTRY_ wait that fails waits twice as long again to say whether more time would
// have helped, so a longer bound would bring a failing test near its function's watchdog.) Every
// test source gets this header through the precompiled header, or forced in when the build
// has none (tests/CMakeLists.txt).
constexpr int QuillmereTryMs = 40000;

#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, QuillmereTryMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression)                                                      \
    QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, QuillmereTryMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, QuillmereTryMs)
