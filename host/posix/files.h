#pragma once
// The settings file's storage on POSIX (host::FileSystem): a file read by
// offset without blocking on what is no regular file; a replacement written
// beside the old file, flushed, and renamed over it (or, for a file with
// other names, copied over it from there), under a lock that writers in this
// process and others take in turn; the temporary files of writers that were
// killed halfway cleared away.
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"

namespace host::posix {

class Files : public FileSystem {
 public:
  // `programName` names the program's folder in the user's configuration
  // folder ("quibbet": ~/.config/quibbet).
  explicit Files(std::string programName) : programName_(std::move(programName)) {}

  std::string Join(const std::string& folder, const std::string& name) override;
  bool Read(const std::string& path, std::uint64_t limit, const std::function<bool(ByteSource&)>& read) override;
  bool Replace(const std::string& path, std::uint64_t limit,
               const std::function<FilePlan(ByteSource* old)>& plan, std::string& whyNot) override;
  bool IsFile(const std::string& path) override;
  bool CanCreateBeside(const std::string& file) override;
  bool MakeFoldersFor(const std::string& file, std::string& whyNot) override;
  std::vector<std::string> UserSettingsFolders() override;

 private:
  std::string programName_;
};

}  // namespace host::posix
