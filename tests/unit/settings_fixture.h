#pragma once
// The settings file of a program in a folder of the test's own, and the
// user's folder beside it.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "support/files.h"
#include "support/seams.h"

namespace settings_test {

namespace fs = std::filesystem;

#ifndef _WIN32
// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};
#endif

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(app_);
    support::TheTestHost().paths = {app_.string(), "quibbet"};
  }
  void Store(const std::string& text) { support::WriteBytes(ini_, text); }

  support::ScratchDir dir_;
  const fs::path app_ = dir_ / "app";
  const fs::path ini_ = app_ / "quibbet.ini";
  // The user's folder, which must never come into play for a program in a
  // writable folder.
#ifdef _WIN32
  // The host names it (in %APPDATA% of the run's prefix, under a title of
  // the test program's own): a test that makes it takes it away again.
  void TearDown() override { fs::remove_all(config_); }
  const fs::path config_ = fs::u8path(core::Host().Files().UserSettingsFolders().at(0));
#else
  const fs::path config_ = dir_ / "config";
  ScopedEnv xdg_{"XDG_CONFIG_HOME", config_.string()};
#endif
};

}  // namespace settings_test
