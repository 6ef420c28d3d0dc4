// What a test does when this machine lacks a tool, locale or database it
// needs: it skips, saying what to install; but under CI=true (as .ci/run
// sets it), where everything the tests need is installed, it fails, so that
// nothing is passed over unseen.
#ifndef QUORVEL_TESTS_MISSING_HERE_H_
#define QUORVEL_TESTS_MISSING_HERE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// Marks the running test skipped, or under CI=true failed, with `message`;
// the test then returns at once.
inline void missingHere(const std::string& message) {
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::strcmp(ci, "true") == 0) FAIL() << message;
  GTEST_SKIP() << message;
}

#endif  // QUORVEL_TESTS_MISSING_HERE_H_
