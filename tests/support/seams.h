#pragma once
// Replaces everything a headless test cannot control: every test runs on the
// one test host its program's main made (support/test_main.cpp), made new
// for each test here: scripted keys, a clock that only counts, chance, the
// message box and the end of the program, and the settings folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/runtime.h"
#include "core/types.h"
#include "host/test/test_host.h"
#include "support/files.h"

namespace support {
// The host every headless test runs on.
host::test::TestHost& TheTestHost();
}  // namespace support

using host::test::ProgramEnded;

struct TestSeams {
  support::ScratchDir scratch;
  const std::filesystem::path& folder = scratch.path();
  host::test::TestHost& host = support::TheTestHost();
  host::test::ScriptedKeys* keys = &host.keys;
  std::shared_ptr<core::FixedRandom> random = std::make_shared<core::FixedRandom>();
  const std::vector<std::string>& messages = host.messages;

  TestSeams() { Restart(); }
  ~TestSeams() { host.Reset({}); }

  // As a new run of the program finds them: no key held, nothing slept, the
  // random source from its start.
  void Restart() {
    host.Reset({folder.string(), "quibbet"});
    random = std::make_shared<core::FixedRandom>();
    core::SetRandomSource(random);
  }
};
