#pragma once
// Files for the tests that touch the file system: bytes read and written
// exactly, and scratch folders that clean up after themselves. On any
// system; support/unprivileged.h has what only POSIX has.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace support {

// The whole file, byte for byte; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file by exactly these bytes (no line-end translation); a
// file that cannot be written fails the test.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted, less what the system's file system keeps
// beside a settings file of its own accord (support/system_files.h).
std::vector<std::string> Names(const std::filesystem::path& dir);

// A fresh folder under the system's temporary folder, removed at the end
// with everything in it, whatever permissions a test left on it, unless
// Keep() was called.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "quibbet-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace support
