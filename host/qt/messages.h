#pragma once
// What the toolkit says on standard error, sorted before the user sees it.
#include <optional>
#include <string>

namespace host::qt {

// Installs the program's handler of the toolkit's messages; call it before
// the application object exists, since the toolkit speaks as it starts.
//
// A start with nothing wrong prints nothing: the toolkit's notes that leave
// the user nothing to do (XDG_RUNTIME_DIR not set, so it made up a runtime
// folder; a platform without a window feature the toolkit was asked for)
// are not shown. Every other message, its warnings that a user can act on
// among them, goes on to the toolkit's own output as before.
//
// A platform the toolkit does not have is a bad option value: where every
// platform asked for is unknown, the toolkit's abort with its advice to
// reinstall becomes one line from `speaker` naming the platform and those
// the toolkit has, and the program ends with kUsageExitCode when
// `platformOption` (the option as spelled) named it, else (QT_QPA_PLATFORM)
// with kFatalExitCode.
void SortToolkitMessages(const std::string& speaker, const std::optional<std::string>& platformOption);

// The toolkit's notes of an unknown platform are held back until it is known
// whether it found another one in the list it was given: once the
// application object exists, they go out.
void ReleaseHeldMessages();

}  // namespace host::qt
