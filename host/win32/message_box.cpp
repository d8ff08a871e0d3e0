#include "host/win32/message_box.h"

#include "host/win32/system.h"

#include <cstdio>

#include "host/win32/text.h"

namespace host::win32 {

void MessageBox(const std::string& program, const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
  std::fflush(stderr);
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(), MB_OK | MB_TOPMOST | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace host::win32
