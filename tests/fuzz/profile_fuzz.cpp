// libFuzzer driver for the profile reader and writer. The input is a few
// choice bytes and then the bytes of a profile file. The driver reads every
// section and key of a table of examples and every one it can name in the
// file, writes one key, and aborts when a read runs past its buffer or
// disagrees with itself, when an example is written or refused against the
// table, when a line the write had no business with changed, or when the
// written value does not come back under each of its spellings; a file with
// a UTF-16 byte order mark is never read or written, and a UTF-8 one stays.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ini.h"
#include "host/posix/files.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "profile fuzz: %s\n", what.c_str());
  std::abort();
}

// --- Names, with what a write must make of them. ---

// Sections and keys a caller might pass, as examples of the promises in
// platform/profile.h. Names in one group (`same`) are spellings of one name:
// a write under one reads back under every other, and under no name of
// another group. Group 0 holds names a write must refuse. The names the file
// itself offers are tried as well, with nothing known about them beforehand.
struct Name {
  std::string_view text;
  int same;
};

constexpr Name kSections[] = {
    {"Data", 1}, {" dATA\t", 1},
    {"Other", 2},
    // Only ASCII letters fold: these two differ as A-umlaut and a-umlaut.
    {"\xC4rger", 3}, {"\xE4rger", 4},
    {"[Data", 5},
    {"", 0}, {" \t", 0}, {"Da]ta", 0}, {"Data\n", 0}, {"Da\rta", 0},
};

constexpr Name kKeys[] = {
    {"X", 1}, {" x\t", 1},
    {"y", 2},
    // Blanks inside a name count.
    {"a b", 3}, {"a  b", 4},
    {"x;", 5}, {"x[", 6},
    {"", 0}, {"  ", 0}, {";X", 0}, {" ;X", 0}, {"[X", 0}, {"X=1", 0}, {"=", 0}, {"X\r", 0}, {"\nX", 0},
};

// The group of an example name; nothing for any other name.
template <std::size_t N>
std::optional<int> GroupOf(const Name (&table)[N], std::string_view text) {
  for (const Name& n : table)
    if (n.text == text) return n.same;
  return std::nullopt;
}

// A value may hold any byte but a line break, which would end its line.
bool HasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

struct Line {
  std::string_view content;
  std::string_view end;  // "\r\n", "\n", or "" for a last line without one
  bool operator==(const Line&) const = default;
};

std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == text.npos) {
      lines.push_back({text, {}});
      break;
    }
    const std::size_t cut = (lf > 0 && text[lf - 1] == '\r') ? lf - 1 : lf;
    lines.push_back({text.substr(0, cut), text.substr(cut, lf + 1 - cut)});
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// --- Scratch file. ---

std::string gFolder;
std::string gFile;
// The settings file's storage as the program has it on POSIX.
host::posix::Files gFiles("quibbet");

void Cleanup() {
  ::unlink(gFile.c_str());
  ::rmdir(gFolder.c_str());
}

void MakeScratch() {
  if (!gFolder.empty()) return;
  // A RAM-backed folder where there is one: every write is flushed to disk.
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string folder = std::string(base) + "/quibbet-fuzz-XXXXXX";
  if (!::mkdtemp(folder.data())) Fail("no scratch folder");
  gFolder = folder;
  gFile = gFolder + "/q.ini";
  std::atexit(Cleanup);
}

std::optional<std::string> Slurp() {
  FILE* f = std::fopen(gFile.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

void Plant(const std::string& bytes) {
  FILE* f = std::fopen(gFile.c_str(), "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) Fail("cannot plant");
}

std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  DIR* d = ::opendir(gFolder.c_str());
  if (!d) Fail("scratch folder gone");
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  return names;
}

// --- Reads. ---

// A C string stops at its first NUL, so a name taken from the file does too.
std::string AsCString(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

// Reads into a buffer of exactly `size` bytes, so that the address sanitizer
// sees a single byte written past it.
std::string ReadOne(const std::string& section, const std::string& key, std::uint32_t size, const char* def) {
  std::unique_ptr<char[]> buffer(size ? new char[size] : nullptr);
  if (size) std::memset(buffer.get(), '#', size);
  const std::uint32_t n = core::GetPrivateProfileString(section.c_str(), key.c_str(), def, buffer.get(), size, gFile, gFiles);
  if (size == 0) {
    if (n != 0) Fail("a read into no buffer copied something");
    return {};
  }
  if (n > size - 1) Fail("a read copied more than its buffer holds");
  if (buffer[n] != '\0') Fail("a read did not end its text with NUL");
  if (std::strlen(buffer.get()) != n) Fail("a read's count disagrees with its text");
  return std::string(buffer.get(), n);
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// What a read gives for a missing key: a default no file holds (a value of
// exactly this byte reads as missing too).
constexpr const char* kMissing = "\x01";

// Every pair of a nameable section and key, read whole and, when there is a
// value, read cut short.
Values ReadAll(const std::vector<std::string>& sections, const std::vector<std::string>& keys, std::uint32_t cutSize,
               std::size_t fileSize) {
  Values values;
  const auto wholeSize = static_cast<std::uint32_t>(fileSize + 2);
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      const std::string whole = ReadOne(s, k, wholeSize, kMissing);
      if (whole != kMissing) {
        const std::string cut = ReadOne(s, k, cutSize, nullptr);
        if (cut != whole.substr(0, cutSize ? cutSize - 1 : 0)) Fail("a short read is not the start of the whole value");
      }
      values[{s, k}] = whole;
    }
  }
  return values;
}

template <typename T>
void AddName(std::vector<T>& names, std::string_view name, std::size_t limit) {
  if (names.size() >= limit) return;
  const std::string c = AsCString(name);
  for (const T& n : names) {
    if (n == c) return;
  }
  names.push_back(c);
}

// --- The write's footprint. ---

// What may differ after a write: one key line replaced by key=value (its line
// end kept), one key=value line added, or a header and key=value added at the
// end; where something is added after a last line that had no line end, that
// line gains one.
void CheckFootprint(std::string_view before, std::string_view after, const std::string& section, const std::string& key,
                    const std::string& value, const std::string& oldValue) {
  const std::vector<Line> a = Lines(before);
  const std::vector<Line> b = Lines(after);
  const std::string entry = key + "=" + value;
  std::size_t p = 0;
  bool gainedEnd = false;
  while (p < a.size() && p < b.size()) {
    if (a[p] == b[p]) {
      ++p;
    } else if (p + 1 == a.size() && a[p].end.empty() && b[p].content == a[p].content && b[p].end == "\r\n") {
      gainedEnd = true;
      ++p;
    } else {
      break;
    }
  }
  std::size_t s = 0;
  while (s < a.size() - p && s < b.size() - p && a[a.size() - 1 - s] == b[b.size() - 1 - s]) ++s;
  const std::size_t oldCount = a.size() - p - s;
  const std::size_t newCount = b.size() - p - s;
  const Line* added = newCount ? &b[p] : nullptr;

  if (oldCount == 0 && newCount == 0) {
    if (before != after) Fail("the file changed by something other than its lines");
    return;
  }
  if (gainedEnd && (newCount == 0 || s != 0)) Fail("a last line gained a line end with nothing after it");
  if (oldCount == 1 && newCount == 1) {
    // The line replaced is the one a read of the name found before.
    const std::string_view old = a[p].content;
    if (old.find('=') == old.npos || AsCString(old.substr(old.find('=') + 1)) != oldValue) {
      Fail("replaced a line of another key");
    }
    if (added->content != entry) Fail("the replaced line is not key=value");
    if (added->end != a[p].end) Fail("the replaced line lost its line end");
    return;
  }
  if (oldCount == 0 && newCount == 1) {
    if (added->content != entry || added->end != "\r\n") Fail("the added line is not key=value CR LF");
    return;
  }
  if (oldCount == 0 && newCount == 2 && s == 0) {
    if (added[0].content != "[" + section + "]" || added[0].end != "\r\n") Fail("the added header is wrong");
    if (added[1].content != entry || added[1].end != "\r\n") Fail("the added line under the header is wrong");
    return;
  }
  Fail("a write changed lines it had no business with");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kChoices = 6;
  if (size < kChoices) return 0;
  MakeScratch();
  const std::uint8_t flags = data[0];
  const std::string file(reinterpret_cast<const char*>(data) + kChoices, size - kChoices);
  const bool planted = (flags & 1) == 0;

  ::unlink(gFile.c_str());
  if (planted) Plant(file);
  const std::string before = planted ? file : std::string();

  // The names read before and after the write: the examples a write takes,
  // then names the file offers. The examples a write refuses are only
  // written.
  std::vector<std::string> sections, keys;
  for (const Name& n : kSections)
    if (n.same) sections.emplace_back(n.text);
  for (const Name& n : kKeys)
    if (n.same) keys.emplace_back(n.text);
  const std::size_t sectionLimit = sections.size() + 6, keyLimit = keys.size() + 12;
  for (const Line& line : Lines(file)) {
    const std::string_view c = line.content;
    if (const std::size_t open = c.find('['); open != c.npos) {
      const std::size_t close = c.find(']', open);
      AddName(sections, c.substr(open + 1, close == c.npos ? c.npos : close - open - 1), sectionLimit);
    }
    if (const std::size_t eq = c.find('='); eq != c.npos) AddName(keys, c.substr(0, eq), keyLimit);
  }
  std::vector<std::string> writeSections = sections, writeKeys = keys;
  for (const Name& n : kSections)
    if (!n.same) writeSections.emplace_back(n.text);
  for (const Name& n : kKeys)
    if (!n.same) writeKeys.emplace_back(n.text);
  const std::string& section = writeSections[data[1] % writeSections.size()];
  const std::string& key = writeKeys[data[2] % writeKeys.size()];
  const std::optional<int> sectionGroup = GroupOf(kSections, section), keyGroup = GroupOf(kKeys, key);
  const std::size_t start = data[3] % (file.size() + 1);
  const std::string value = AsCString(std::string_view(file).substr(start, data[4]));
  const std::uint32_t cutSize = data[5] % 64;

  const Values old = ReadAll(sections, keys, cutSize, before.size());
  struct stat oldStat {};
  if (planted && ::stat(gFile.c_str(), &oldStat) != 0) Fail("planted file missing");
  // A UTF-16 byte order mark makes the file none of ours: nothing is read
  // from it and nothing is written to it.
  const std::string_view head(before);
  const bool utf16 = head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF");
  if (utf16) {
    for (const auto& [names, value] : old)
      if (value != kMissing) Fail("a value was read from a UTF-16 file");
  }

  const bool written = core::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), gFile, gFiles);
  const std::optional<std::string> after = Slurp();
  if (written && utf16) Fail("a UTF-16 file was written");
  if (written && HasBreak(value)) Fail("a value with a line break was written");
  if (sectionGroup && keyGroup) {
    const bool good = *sectionGroup != 0 && *keyGroup != 0 && !HasBreak(value) && !utf16;
    if (written != good) Fail(good ? "a good write failed" : "a write that cannot be read back was made");
  }
  if (!written) {
    if (after.value_or("<none>") != (planted ? before : "<none>")) Fail("a failed write changed the file");
    return 0;
  }
  if (!after) Fail("a write left no file");
  if (FolderNames() != std::vector<std::string>{"q.ini"}) Fail("a write left a stray file");
  if (before.empty() && *after != "[" + section + "]\r\n" + key + "=" + value + "\r\n") Fail("a new file is wrong");
  const std::string& oldValue = old.at({section, key});
  // A UTF-8 byte order mark is no part of the first line and stays first.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  const std::size_t mark = head.starts_with(kMark) ? kMark.size() : 0;
  if (std::string_view(*after).substr(0, mark) != head.substr(0, mark)) Fail("the byte order mark was lost");
  CheckFootprint(head.substr(mark), std::string_view(*after).substr(mark), section, key, value, oldValue);
  if (planted) {
    struct stat st {};
    if (::stat(gFile.c_str(), &st) != 0 || st.st_mode != oldStat.st_mode) Fail("the file's mode changed");
  }

  if (ReadOne(section, key, static_cast<std::uint32_t>(value.size() + 1), nullptr) != value) {
    Fail("the written value does not come back");
  }
  const Values now = ReadAll(sections, keys, cutSize, after->size());
  for (const auto& [names, was] : old) {
    const std::optional<int> s = GroupOf(kSections, names.first), k = GroupOf(kKeys, names.second);
    const bool examples = s && k && sectionGroup && keyGroup;
    // Every spelling of the written name reads the new value.
    if (examples && *s == *sectionGroup && *k == *keyGroup && now.at(names) != value) {
      Fail("a spelling of the written name does not read the new value");
    }
    if (now.at(names) == was) continue;
    // Only a spelling of the written name may change, and only to what was
    // written; for names of the examples, only those of its groups.
    if (now.at(names) != value || was != oldValue) Fail("another key's value changed");
    if (examples && (*s != *sectionGroup || *k != *keyGroup)) Fail("another key's value changed");
  }

  // Writing the same again finds the line just written and changes nothing.
  if (!core::WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), gFile, gFiles)) Fail("rewrite failed");
  if (Slurp() != after) Fail("writing the same value again changed the file");
  return 0;
}
