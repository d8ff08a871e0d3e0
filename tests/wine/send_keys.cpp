// Sends keys as a keyboard would, through SendInput: under Wine the key
// state a Win32 program polls (GetAsyncKeyState) follows only the keys that
// reach Wine, and keys sent from the X side reach it only while one of its
// windows has the focus. The end-to-end tests send the game's keys with it.
//
//   quibbet_send_keys STEP...
//
// A STEP is +KEY (press), -KEY (release) or KEY (press, then release); KEY is
// RETURN, ESCAPE, SPACE, LEFT, UP, RIGHT, DOWN or a virtual-key code (13,
// 0x0D). All the steps go in one SendInput call, in order. Exit status 0 when
// the system took every step, 1 when it did not, 2 for a command line it
// cannot read.
//
//   quibbet_send_keys --end-session TITLE
//
// Ends the session for the program that shows a top-level window titled
// TITLE, as Windows does at a logoff: WM_QUERYENDSESSION to each of that
// program's top-level windows (the hidden ones too), and when none says no,
// WM_ENDSESSION with TRUE to each. Wine's own logoff would end the whole
// prefix. Exit status 0 when every window agreed and was told, 1 when one
// said no or no such window was there, 2 for a command line it cannot read.
//
//   quibbet_send_keys --texts TITLE
//
// Prints the texts of the controls of the top-level window titled TITLE,
// one control a line as "CLASS<tab>TEXT" in UTF-8, in the order the window
// holds them: what a dialog says, read as the system holds it. Exit status
// 0, or 1 when no such window was there.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

struct Named {
  const wchar_t* name;
  WORD vk;
};
constexpr Named kKeys[] = {{L"RETURN", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}, {L"SPACE", VK_SPACE}, {L"LEFT", VK_LEFT},
                           {L"UP", VK_UP},         {L"RIGHT", VK_RIGHT},   {L"DOWN", VK_DOWN}};

bool KeyCode(const std::wstring& text, WORD& vk) {
  for (const Named& k : kKeys) {
    if (_wcsicmp(text.c_str(), k.name) == 0) {
      vk = k.vk;
      return true;
    }
  }
  wchar_t* end = nullptr;
  const unsigned long code = std::wcstoul(text.c_str(), &end, 0);
  if (text.empty() || *end != L'\0' || code == 0 || code > 0xFE) return false;
  vk = static_cast<WORD>(code);
  return true;
}

INPUT Key(WORD vk, bool press) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
  // The arrows are extended keys: without the flag a program that reads scan
  // codes sees the keypad's.
  if (vk >= VK_PRIOR && vk <= VK_DOWN) in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  return in;
}

std::vector<HWND> WindowsOf(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  EnumWindows(
      [](HWND w, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == s->process) s->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

int EndSession(const wchar_t* title) {
  const HWND shown = FindWindowW(nullptr, title);
  if (!shown) return 1;
  DWORD process = 0;
  GetWindowThreadProcessId(shown, &process);
  const std::vector<HWND> windows = WindowsOf(process);
  constexpr UINT kPatienceMs = 5000;
  for (HWND w : windows) {
    DWORD_PTR agreed = 0;
    if (!SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kPatienceMs, &agreed) ||
        !agreed)
      return 1;
  }
  // The program may end while it handles the message, before it answers:
  // that is the end the message asks for.
  for (HWND w : windows) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, kPatienceMs, &ignored);
  }
  return 0;
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

int Texts(const wchar_t* title) {
  const HWND window = FindWindowW(nullptr, title);
  if (!window) return 1;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        // Another program's control answers WM_GETTEXT across the processes.
        std::wstring text(1024, L'\0');
        DWORD_PTR length = 0;
        SendMessageTimeoutW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                            5000, &length);
        text.resize(static_cast<std::size_t>(length));
        std::printf("%s\t%s\n", Utf8(name).c_str(), Utf8(text).c_str());
        return TRUE;
      },
      0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  if (std::wstring(argv[1]) == L"--end-session") return argc == 3 ? EndSession(argv[2]) : 2;
  if (std::wstring(argv[1]) == L"--texts") return argc == 3 ? Texts(argv[2]) : 2;
  std::vector<INPUT> steps;
  for (int i = 1; i < argc; ++i) {
    std::wstring step = argv[i];
    const bool press = !step.empty() && step[0] == L'+', release = !step.empty() && step[0] == L'-';
    if (press || release) step.erase(0, 1);
    WORD vk = 0;
    if (!KeyCode(step, vk)) return 2;
    if (!release) steps.push_back(Key(vk, true));
    if (!press) steps.push_back(Key(vk, false));
  }
  LocalFree(argv);
  const UINT sent = SendInput(static_cast<UINT>(steps.size()), steps.data(), sizeof(INPUT));
  return sent == steps.size() ? 0 : 1;
}
