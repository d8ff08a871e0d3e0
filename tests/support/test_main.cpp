// The main of the headless test programs: one test host for all their cases,
// as the program has one host, and the settings files on the real file
// system.
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "host/posix/files.h"
#include "host/test/test_host.h"
#include "support/seams.h"

namespace support {

host::test::TestHost& TheTestHost() {
  static host::posix::Files* files = new host::posix::Files("quibbet");
  static host::test::TestHost* host = new host::test::TestHost(*files);
  return *host;
}

}  // namespace support

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  core::UseHost(support::TheTestHost());
  return RUN_ALL_TESTS();
}
