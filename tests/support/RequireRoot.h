#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/Sandbox.h"

/// Ends a test or `SetUp` that needs the machine's root and does not have it: a skip, but in CI a failure.
#define REQUIRE_ROOT()                                                      \
    if (!::testsupport::HasRealRoot()) {                                    \
        ASSERT_EQ(std::getenv("CI"), nullptr) << "CI must run as root";     \
        GTEST_SKIP() << "needs root: the server switches between user ids"; \
    }                                                                       \
    static_assert(true)
