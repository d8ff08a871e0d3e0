#include "host/qt/messages.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "host/host.h"

namespace host::qt {
namespace {

// The toolkit's notes that leave the user nothing to do, by category and
// the start of their text.
struct Chatter {
  const char* category;
  const char* text;
};
constexpr Chatter kChatter[] = {
    // It makes the folder itself and works on; whether XDG_RUNTIME_DIR is set
    // is the login's business, not the game's user's.
    {"default", "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "},
    // A platform without a window feature the toolkit was asked for:
    // raising the window where there is no screen to raise it on (the
    // offscreen and minimal platforms).
    {"default", "This plugin does not support "},
};

constexpr char kPluginCategory[] = "qt.qpa.plugin";
constexpr char kNotFound[] = "Could not find the Qt platform plugin \"";
constexpr char kNoPlatform[] = "This application failed to start because no Qt platform plugin could be initialized.";
constexpr char kAvailable[] = "Available platform plugins are: ";

struct Held {
  QtMsgType type;
  QByteArray category;
  QString message;
};

struct State {
  std::string speaker;
  std::optional<std::string> platformOption;
  QtMessageHandler toolkits = nullptr;
  std::mutex m;
  bool holding = true;
  std::vector<Held> held;
};
State* gState = nullptr;

bool IsChatter(const char* category, const QString& message) {
  for (const Chatter& c : kChatter)
    if (qstrcmp(category, c.category) == 0 && message.startsWith(QLatin1String(c.text))) return true;
  return false;
}

// The platforms asked for (QT_QPA_PLATFORM, which -platform sets: a list
// split by ';', each name before its ':' arguments), when the toolkit has
// none of them among `fatal`'s list of the plugins it has; else none.
QStringList Unknown(const QString& fatal, QString& has) {
  has = QStringLiteral("none");
  QStringList available;
  if (const qsizetype at = fatal.indexOf(QLatin1String(kAvailable)); at >= 0) {
    has = fatal.mid(at + qstrlen(kAvailable)).trimmed();
    if (has.endsWith(u'.')) has.chop(1);
    available = has.split(QStringLiteral(", "), Qt::SkipEmptyParts);
  }
  QStringList asked;
  for (const QString& entry : qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts)) {
    const QString name = entry.section(u':', 0, 0).toLower();
    if (available.contains(name)) return {};
    asked.append(name);
  }
  return asked;
}

// The toolkit gave up for want of a platform; one it has but could not
// start is left to say so its own way.
void NoPlatform(const QString& fatal) {
  QString has;
  const QStringList unknown = Unknown(fatal, has);
  if (unknown.isEmpty()) return;
  const std::string from = gState->platformOption.value_or("QT_QPA_PLATFORM");
  std::fprintf(stderr, "%s: unknown platform%s '%s' (%s): the toolkit has %s\n", gState->speaker.c_str(),
               unknown.size() > 1 ? "s" : "", unknown.join(QStringLiteral("', '")).toLocal8Bit().constData(),
               from.c_str(), has.toLocal8Bit().constData());
  std::fflush(nullptr);
  std::_Exit(gState->platformOption ? kUsageExitCode : kFatalExitCode);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category ? context.category : "default";
  if (type != QtFatalMsg && IsChatter(category, message)) return;
  if (qstrcmp(category, kPluginCategory) == 0 && message.startsWith(QLatin1String(kNotFound))) {
    std::lock_guard lock(gState->m);
    if (gState->holding) {
      gState->held.push_back({type, category, message});
      return;
    }
  }
  if (type == QtFatalMsg && message.startsWith(QLatin1String(kNoPlatform))) {
    NoPlatform(message);
    ReleaseHeldMessages();
  }
  gState->toolkits(type, context, message);
}

}  // namespace

void SortToolkitMessages(const std::string& speaker, const std::optional<std::string>& platformOption) {
  static State state;
  state.speaker = speaker;
  state.platformOption = platformOption;
  gState = &state;
  state.toolkits = qInstallMessageHandler(Handle);
}

void ReleaseHeldMessages() {
  if (!gState) return;
  std::vector<Held> held;
  {
    std::lock_guard lock(gState->m);
    gState->holding = false;
    held.swap(gState->held);
  }
  for (const Held& h : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
    gState->toolkits(h.type, context, h.message);
  }
}

}  // namespace host::qt
