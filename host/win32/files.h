#pragma once
// The settings file's storage on Windows (host::FileSystem): a file read by
// offset only when it is a file on a disk (never a device or a pipe); a
// replacement written beside the old file, flushed, and moved over it with
// write-through, under a lock on a file beside it that writers in this
// process and others take in turn. Paths cross the seam as UTF-8 with '\' (or
// '/') between their parts, and become UTF-16 here.
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace host::win32 {

class Files : public FileSystem {
 public:
  // `programTitle` names the program's folder in the user's application
  // data ("Quibbet": %APPDATA%\Quibbet).
  explicit Files(std::string programTitle) : programTitle_(std::move(programTitle)) {}

  std::string Join(const std::string& folder, const std::string& name) override;
  bool Read(const std::string& path, std::uint64_t limit, const std::function<bool(ByteSource&)>& read) override;
  bool Replace(const std::string& path, std::uint64_t limit,
               const std::function<FilePlan(ByteSource* old)>& plan, std::string& whyNot) override;
  bool IsFile(const std::string& path) override;
  bool CanCreateBeside(const std::string& file) override;
  bool MakeFoldersFor(const std::string& file, std::string& whyNot) override;
  std::vector<std::string> UserSettingsFolders() override;

 private:
  std::string programTitle_;
};

}  // namespace host::win32
