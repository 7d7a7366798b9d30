// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting in a window test for what the event loop brings about. Qt's
// QTRY_* macros return from the function when their time runs out, which in
// a GoogleTest body passes the test with everything after the wait
// unchecked: these fail it, naming what was waited for.
#pragma once

#include <gtest/gtest.h>

#include <QTest>

namespace vantrel::test {

// Runs the event loop until `done()` holds (true), or `timeout_ms` passes (false).
template <typename Done>
bool WaitUntil(Done done, int timeout_ms) {
  return QTest::qWaitFor(done, timeout_ms);
}

}  // namespace vantrel::test

// Fails the test and leaves the function when `condition` does not hold
// within `timeout_ms` of running the event loop.
#define ASSERT_WITHIN(timeout_ms, condition)                                             \
  ASSERT_TRUE(::vantrel::test::WaitUntil([&] { return bool(condition); }, (timeout_ms))) \
      << "waited " << (timeout_ms) << " ms for: " #condition
// The same within 5 s.
#define ASSERT_SOON(condition) ASSERT_WITHIN(5000, condition)
