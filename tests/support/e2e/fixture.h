#pragma once
// The base of the end-to-end tests: a private X session per test.
#include <memory>

#include <gtest/gtest.h>

#include "session.h"

namespace e2e {

// A test with a private X session per test; on failure, the session's logs
// join the test's output.
class XSessionTest : public ::testing::Test {
 protected:
  virtual XSession::Options SessionOptions() const { return {}; }
  void SetUp() override;
  void TearDown() override;
  XSession& X() { return *session_; }

 private:
  std::unique_ptr<XSession> session_;
};

}  // namespace e2e
