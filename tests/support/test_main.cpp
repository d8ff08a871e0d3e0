// The main of the headless test programs: one test host for all their cases,
// as the program has one host, and the settings files on the system's real
// file system.
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "host/test/test_host.h"
#include "support/seams.h"
#include "support/system_files.h"

namespace support {

host::test::TestHost& TheTestHost() {
  static host::test::TestHost* host = new host::test::TestHost(SystemFiles());
  return *host;
}

}  // namespace support

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  core::UseHost(support::TheTestHost());
  return RUN_ALL_TESTS();
}
