#pragma once
// Replaces everything a headless test cannot control: keys, time, chance,
// the message box and the end of the program, and the settings folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/runtime.h"
#include "support/files.h"

struct TestSeams {
  std::shared_ptr<platform::ScriptedKeys> keys = std::make_shared<platform::ScriptedKeys>();
  std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
  std::shared_ptr<platform::FixedRandom> random = std::make_shared<platform::FixedRandom>();
  std::vector<std::string> messages;
  support::ScratchDir scratch;
  const std::filesystem::path& folder = scratch.path();

  TestSeams() {
    platform::SetKeySource(keys);
    platform::SetClock(clock);
    platform::SetRandomSource(random);
    platform::SetMsgBoxHandler([this](const std::string& text, const std::string&) { messages.push_back(text); });
    platform::SetEndHandler([](int code) { throw platform::ProgramEnded{code}; });
    platform::App::Override(folder.string(), "quibbet");
  }
};
