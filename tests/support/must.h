// A pointer a test cannot go on without. A null one fails the test and stops
// it there, as an ASSERT in the test's body would (the fixture's tear-down
// still runs), so a helper that answers a reference never reaches through null.
#pragma once

#include <gtest/gtest.h>

#include <string>

template <class T>
T& Must(T* p, const char* what) {
    if (p == nullptr) {
        const std::string message = std::string("no ") + what;
        [&message] { FAIL() << message; }();
        // The runner takes it for a failure reported already.
        throw testing::AssertionException(testing::TestPartResult(
            testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, message.c_str()));
    }
    return *p;
}
