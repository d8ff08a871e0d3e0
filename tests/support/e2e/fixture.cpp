/*
 * Builds the session in SetUp, where SessionOptions() overrides apply, and reads its logs before
 * destroying it.
 */
#include "fixture.h"

#include <iostream>

namespace e2e {

void XSessionTest::SetUp() { session_ = std::make_unique<XSession>(SessionOptions()); }

void XSessionTest::TearDown() {
  if (session_ && HasFailure()) std::cerr << session_->Logs();
  session_.reset();
}

}  // namespace e2e
