#pragma once

#include <QtTest>

// How long a test waits for a condition. The suite runs beside builds and other suites, and CI runs it on machines of
// two cores: with every core busy several times over, a child that needs a second of processor time (ffprobe, a
// Python server) took 13 to 25 s to start and answer. A condition that holds returns at once, so only a failing check
// pays the whole wait.
namespace TestWait {
constexpr int timeoutMs = 60'000;
}

// QtTest's own forms wait 5 s, too short on such a machine; these wait as long as the rest of the suite does.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestWait::timeoutMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, TestWait::timeoutMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, TestWait::timeoutMs)
#undef QTRY_COMPARE_EQ
#define QTRY_COMPARE_EQ(left, right) QTRY_COMPARE_EQ_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
#undef QTRY_COMPARE_NE
#define QTRY_COMPARE_NE(left, right) QTRY_COMPARE_NE_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
#undef QTRY_COMPARE_LT
#define QTRY_COMPARE_LT(left, right) QTRY_COMPARE_LT_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
#undef QTRY_COMPARE_LE
#define QTRY_COMPARE_LE(left, right) QTRY_COMPARE_LE_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
#undef QTRY_COMPARE_GT
#define QTRY_COMPARE_GT(left, right) QTRY_COMPARE_GT_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
#undef QTRY_COMPARE_GE
#define QTRY_COMPARE_GE(left, right) QTRY_COMPARE_GE_WITH_TIMEOUT(left, right, TestWait::timeoutMs)
