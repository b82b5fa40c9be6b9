#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Sandbox.h"

/// Ends a test or `SetUp` that needs the machine's root and does not have it: a skip, but in CI a failure.
/// `reason` says what the test does that needs root, such as "a loop-device disk".
#define REQUIRE_ROOT(reason)                                            \
    if (!::testsupport::HasRealRoot()) {                                \
        ASSERT_EQ(std::getenv("CI"), nullptr) << "CI must run as root"; \
        GTEST_SKIP() << "needs root: " << (reason);                     \
    }                                                                   \
    static_assert(true)
