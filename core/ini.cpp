#include "core/ini.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "host/host.h"

// The file is handled as bytes throughout: names and values may hold any 8-bit
// text, and whatever we do not understand is carried through a write untouched.
// Lines end at LF; a CR right before the LF belongs to the line end, not to the
// line. Sections of the same name count as one, in the order of the file, so a
// hand-edited file with a second [data] still finds its keys.
//
// A file is read a chunk at a time, and of each line only what decides its kind
// and the names asked about is kept: a file of any size costs a few kilobytes.
// A write reads the file twice, once to find where its lines go and once to copy
// it into the new file with those lines in place. How the file is opened,
// locked and replaced is the host's (host::FileSystem); what is read and what
// goes where is decided here.

namespace core {
namespace {

constexpr std::string_view kNewLine = "\r\n";
constexpr std::size_t kChunk = 4096;
// Byte order marks. A file may start with UTF-8's, which a write keeps; one
// that starts with UTF-16's (or UTF-32's, which begins the same) holds text
// of a kind this format is not written in: it is read as no file and never
// written, since 8-bit lines added to it would be garbage to its editor.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Le = "\xFF\xFE";
constexpr std::string_view kUtf16Be = "\xFE\xFF";

// Why a file of the limit or more is none of ours: `what` is, or would be.
std::string TooLarge(std::string_view what) {
  return std::string(what) + " " + std::to_string(kProfileSizeLimit >> 20) + " MiB or more, too large for a settings file";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters fold: the bytes above 127 belong to whatever code page the
// file was written in, and we cannot know which one.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// A name from the file, the blanks around it dropped, kept only as far as the
// longest name it will be compared with: a longer one matches none of them.
class Name {
 public:
  explicit Name(std::size_t cap) : cap_(cap) {}
  void Clear() {
    text_.clear();
    blanks_.clear();
    tooLong_ = false;
    blanksOverflow_ = false;
  }
  void Add(char c) {
    if (tooLong_) return;
    if (IsBlank(c)) {
      // Blanks count only once something follows them.
      if (text_.empty()) return;
      if (text_.size() + blanks_.size() < cap_) {
        blanks_.push_back(c);
      } else {
        blanksOverflow_ = true;
      }
      return;
    }
    if (blanksOverflow_ || text_.size() + blanks_.size() + 1 > cap_) {
      tooLong_ = true;
      return;
    }
    text_ += blanks_;
    blanks_.clear();
    text_.push_back(c);
  }
  bool Is(std::string_view name) const { return !tooLong_ && SameName(text_, name); }

 private:
  std::size_t cap_;
  std::string text_;
  std::string blanks_;
  bool tooLong_ = false;
  bool blanksOverflow_ = false;
};

// Where a line ends and whether a line end follows it.
struct Boundary {
  std::uint64_t next;  // one past the line end: where a new line goes after this one
  bool lineEnd;        // false for a last line without one
};

// An entry line found for a key that is asked about.
struct Found {
  std::uint64_t begin = 0;  // its first byte
  std::uint64_t end = 0;    // one past its content: the line end starts here
  bool same = false;        // it already is the line a write would make
};

// What a read of the whole file found out about one section and some keys.
struct Layout {
  std::vector<std::optional<Found>> keys;  // the first line of each key in any section of the name
  std::optional<Boundary> firstHeader;     // the first section of the name
  std::optional<Boundary> lastEntry;       // the last key line of that first section
  std::uint64_t size = 0;
  std::uint64_t start = 0;  // where the text begins: after a UTF-8 byte order mark
  bool endsWithLf = false;
};

// Reads a file once, a chunk at a time, and lays out where `section` and
// `keys` stand in it. When `lines` is given, a found key's line is compared
// with it. When `capture` is given, the value of the first key is copied there
// (at most `captureMax` bytes, up to a NUL) and the read stops at its line.
class Scanner {
 public:
  Scanner(std::string_view section, const std::vector<std::string_view>& keys, const std::vector<std::string>* lines,
          std::string* capture, std::size_t captureMax)
      : section_(Trim(section)), lines_(lines), capture_(capture), captureMax_(captureMax), name_(Cap(section, keys)) {
    for (std::string_view k : keys) keys_.push_back(Trim(k));
    layout_.keys.resize(keys_.size());
    if (lines_) compare_.resize(lines_->size());
  }

  // False when the file could not be read to its end, is too large, or is
  // UTF-16 text; Why() says which.
  bool Read(host::ByteSource& in) {
    char chunk[kChunk];
    std::uint64_t offset = 0;
    for (;;) {
      const std::int64_t n = in.Read(offset, chunk, sizeof chunk);
      if (n < 0) {
        why_ = "cannot read it";
        return false;
      }
      if (n == 0) break;
      std::int64_t from = 0;
      if (offset == 0) {
        const std::string_view start(chunk, static_cast<std::size_t>(n));
        if (start.starts_with(kUtf16Le) || start.starts_with(kUtf16Be)) {
          why_ = "it is UTF-16 text, which is not written here";
          return false;
        }
        // The mark is no part of the first line, and stays before it.
        if (start.starts_with(kUtf8Mark)) {
          from = static_cast<std::int64_t>(kUtf8Mark.size());
          begin_ = layout_.start = kUtf8Mark.size();
        }
      }
      for (std::int64_t i = from; i < n; ++i) {
        Byte(chunk[i], offset + static_cast<std::uint64_t>(i));
        if (done_) return true;
      }
      offset += static_cast<std::uint64_t>(n);
      if (offset >= kProfileSizeLimit) {
        why_ = TooLarge("it is");
        return false;
      }
      layout_.endsWithLf = chunk[n - 1] == '\n';
    }
    if (pendingCr_) Content('\r');
    if (offset > begin_) EndLine(offset, offset, false);
    layout_.size = offset;
    return true;
  }

  const Layout& Result() const { return layout_; }
  const std::string& Why() const { return why_; }

 private:
  enum class Phase { Lead, Header, AfterHeader, Key, Value, Ignored };

  static std::size_t Cap(std::string_view section, const std::vector<std::string_view>& keys) {
    std::size_t cap = Trim(section).size();
    for (std::string_view k : keys) cap = std::max(cap, Trim(k).size());
    return cap;
  }

  void Byte(char c, std::uint64_t at) {
    if (c == '\n') {
      const std::uint64_t end = pendingCr_ ? at - 1 : at;
      pendingCr_ = false;
      EndLine(end, at + 1, true);
      return;
    }
    if (pendingCr_) Content('\r');
    pendingCr_ = c == '\r';
    if (!pendingCr_) Content(c);
  }

  // One byte of a line's content.
  void Content(char c) {
    if (lines_) {
      for (std::size_t i = 0; i < compare_.size(); ++i) {
        auto& [matched, ok] = compare_[i];
        const std::string& line = (*lines_)[i];
        ok = ok && matched < line.size() && line[matched] == c;
        ++matched;
      }
    }
    switch (phase_) {
      case Phase::Lead:
        if (IsBlank(c)) return;
        if (c == ';') {
          phase_ = Phase::Ignored;
        } else if (c == '[') {
          phase_ = Phase::Header;
        } else if (c == '=') {
          StartValue();
        } else {
          phase_ = Phase::Key;
          name_.Add(c);
        }
        return;
      case Phase::Header:
        if (c == ']') {
          phase_ = Phase::AfterHeader;
        } else {
          name_.Add(c);
        }
        return;
      case Phase::Key:
        if (c == '=') {
          StartValue();
        } else {
          name_.Add(c);
        }
        return;
      case Phase::Value:
        if (capturing_ && !valueEnded_) {
          if (c == '\0' || capture_->size() >= captureMax_) {
            valueEnded_ = true;
          } else {
            capture_->push_back(c);
          }
        }
        return;
      case Phase::AfterHeader:
      case Phase::Ignored:
        return;
    }
  }

  void StartValue() {
    phase_ = Phase::Value;
    if (!inSection_) return;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (name_.Is(keys_[i])) {
        // Only the first line of a key counts; a later one is any other line.
        if (!layout_.keys[i]) matched_ = static_cast<int>(i);
        break;
      }
    }
    capturing_ = capture_ && matched_ == 0;
  }

  void EndLine(std::uint64_t end, std::uint64_t next, bool lineEnd) {
    if (phase_ == Phase::AfterHeader) {
      inSection_ = name_.Is(section_);
      inFirst_ = inSection_ && !layout_.firstHeader;
      if (inFirst_) layout_.firstHeader = Boundary{next, lineEnd};
    } else if (phase_ == Phase::Value && inSection_) {
      if (inFirst_) layout_.lastEntry = Boundary{next, lineEnd};
      if (matched_ >= 0) {
        const auto i = static_cast<std::size_t>(matched_);
        const bool same = lines_ && compare_[i].second && compare_[i].first == (*lines_)[i].size();
        layout_.keys[i] = Found{begin_, end, same};
        if (capturing_) done_ = true;
      }
    }
    phase_ = Phase::Lead;
    name_.Clear();
    matched_ = -1;
    capturing_ = false;
    valueEnded_ = false;
    begin_ = next;
    for (auto& c : compare_) c = {0, true};
  }

  std::string_view section_;
  std::vector<std::string_view> keys_;
  const std::vector<std::string>* lines_;
  std::string* capture_;
  std::size_t captureMax_;
  Name name_;
  Layout layout_;
  std::string why_;

  // The line being read.
  Phase phase_ = Phase::Lead;
  std::uint64_t begin_ = 0;
  bool pendingCr_ = false;
  int matched_ = -1;
  bool capturing_ = false;
  bool valueEnded_ = false;
  std::vector<std::pair<std::size_t, bool>> compare_;  // bytes compared with each line, and whether all agreed

  // The sections read so far.
  bool inSection_ = false;
  bool inFirst_ = false;
  bool done_ = false;
};

// A name or value that could not be found again after it is written is refused
// rather than stored wrongly.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool ValidSection(std::string_view s) {
  return !Trim(s).empty() && !HasLineBreak(s) && s.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
  const std::string_view t = Trim(k);
  return !t.empty() && t.front() != ';' && t.front() != '[' && !HasLineBreak(k) &&
         k.find('=') == std::string_view::npos;
}

std::string Entry(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  return line;
}

using Edit = host::FileEdit;

// What the entries, written one after another, make of a file laid out as
// `layout`: each found key's line replaced, the others added after the last
// key line of the section's first appearance, or in a new section at the end.
std::vector<Edit> PlanEdits(const Layout& layout, std::string_view section, const std::vector<std::string>& lines) {
  std::vector<Edit> edits;
  std::string added;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (const auto& found = layout.keys[i]) {
      // The line keeps its own line end, whatever the rest of the file uses.
      edits.push_back({found->begin, found->end, lines[i]});
    } else {
      added.append(lines[i]).append(kNewLine);
    }
  }
  if (!added.empty()) {
    if (layout.firstHeader) {
      const Boundary after = layout.lastEntry.value_or(*layout.firstHeader);
      // The file's last line had no line end.
      if (!after.lineEnd) added.insert(0, kNewLine);
      edits.push_back({after.next, after.next, std::move(added)});
    } else {
      std::string text;
      if (layout.size > layout.start && !layout.endsWithLf) text.append(kNewLine);
      text.append("[").append(section).append("]").append(kNewLine).append(added);
      edits.push_back({layout.size, layout.size, std::move(text)});
    }
  }
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
  return edits;
}

// The size of the file the edits make of one of `size` bytes.
std::uint64_t EditedSize(std::uint64_t size, const std::vector<Edit>& edits) {
  for (const Edit& e : edits) size = size - (e.to - e.from) + e.text.size();
  return size;
}

// Folds entries of the same key into the first: written one after another,
// the later value lands on the earlier line.
std::vector<ProfileEntry> Merged(const std::vector<ProfileEntry>& entries) {
  std::vector<ProfileEntry> merged;
  for (const ProfileEntry& e : entries) {
    auto same = std::find_if(merged.begin(), merged.end(), [&](const ProfileEntry& m) { return SameName(m.key, e.key); });
    if (same == merged.end()) {
      merged.push_back(e);
    } else {
      *same = e;
    }
  }
  return merged;
}

}  // namespace

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                      char* buffer, std::uint32_t size, const std::string& path,
                                      host::FileSystem& files) {
  std::string_view result = defaultValue ? defaultValue : "";
  std::string value;
  if (section && key && buffer && size > 0) {
    const bool found = files.Read(path, kProfileSizeLimit, [&](host::ByteSource& file) {
      Scanner scanner(section, {key}, nullptr, &value, size - 1);
      return scanner.Read(file) && scanner.Result().keys[0].has_value();
    });
    if (found) result = value;
  }
  if (!buffer || size == 0) return 0;
  // The caller sees a C string, so a NUL stored in the file (or the default) ends the value.
  result = result.substr(0, std::min<std::size_t>(result.find('\0'), size - 1));
  std::memcpy(buffer, result.data(), result.size());
  buffer[result.size()] = '\0';
  return static_cast<std::uint32_t>(result.size());
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& path,
                               host::FileSystem& files) {
  if (!key || !value) return false;
  return WritePrivateProfileStrings(section, {{key, value}}, path, files);
}

bool WritePrivateProfileStrings(const char* section, const std::vector<ProfileEntry>& entries,
                                const std::string& path, host::FileSystem& files, std::string* whyNot) {
  const auto refuse = [&](const char* why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  if (!section || !ValidSection(section)) return refuse("no section, or one of a name that could not be read back");
  if (entries.empty()) return refuse("nothing to write");
  for (const ProfileEntry& e : entries) {
    if (!ValidKey(e.key) || HasLineBreak(e.value)) return refuse("a key or value that could not be read back");
  }
  const std::vector<ProfileEntry> merged = Merged(entries);
  std::vector<std::string> lines;
  std::vector<std::string_view> keys;
  for (const ProfileEntry& e : merged) {
    lines.push_back(Entry(e.key, e.value));
    keys.push_back(e.key);
  }
  std::string why;
  const bool written = files.Replace(path, kProfileSizeLimit, [&](host::ByteSource* old) {
    host::FilePlan plan;
    if (!old) {
      const Layout nothing{std::vector<std::optional<Found>>(lines.size()), {}, {}, 0, 0, false};
      plan.edits = PlanEdits(nothing, section, lines);
      plan.ok = EditedSize(0, plan.edits) < kProfileSizeLimit;
      if (!plan.ok) plan.whyNot = TooLarge("the file would be");
      return plan;
    }
    Scanner scanner(section, keys, &lines, nullptr, 0);
    if (!scanner.Read(*old)) {
      plan.whyNot = scanner.Why();
      return plan;
    }
    const Layout& layout = scanner.Result();
    plan.unchanged =
        std::all_of(layout.keys.begin(), layout.keys.end(), [](const auto& k) { return k && k->same; });
    if (!plan.unchanged) plan.edits = PlanEdits(layout, section, lines);
    // A file the write would take to the limit would be read as none, and
    // its place lost: the write is not made.
    plan.ok = EditedSize(layout.size, plan.edits) < kProfileSizeLimit;
    if (!plan.ok) plan.whyNot = TooLarge("the write would make it");
    return plan;
  }, why);
  if (!written && whyNot) *whyNot = why;
  return written;
}

}  // namespace core
