#pragma once
#include <string>

namespace host::win32 {

// The box of a fatal failure: above every window, modal to the program's
// windows; the text also goes to standard error, for a program started from
// a console or with its output taken.
void ShowMessage(const std::string& program, const std::string& title, const std::string& text);

}  // namespace host::win32
