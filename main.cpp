// Starts the form run time and loads the start-up form.
#include <cstdio>
#include <cstring>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include "art/icon.h"
#include "art/pictures.h"
#include "game/Form1.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/surface.h"
#include "platform/windowsystem.h"
#include "quibbet_version.h"

namespace {

// An X11 geometry's offsets; a minus sign counts from the screen's right or
// bottom edge to the window's.
struct Place {
  int x = 0, y = 0;
  bool fromRight = false, fromBottom = false;
};

// "[=][WxH][{+-}X{+-}Y]": X11 geometry as xeyes and its kin take it. The
// window's size is fixed, so a size is accepted and left aside. Offsets
// beyond X11's 16-bit coordinates are refused rather than wrapped.
std::optional<std::optional<Place>> ParseGeometry(const QString& text) {
  static const QRegularExpression form(
      QStringLiteral(R"(^=?(?:\d{1,5}[xX]\d{1,5})?(?:([+-])(\d{1,5})([+-])(\d{1,5}))?$)"));
  const QRegularExpressionMatch m = form.match(text);
  if (text.isEmpty() || text == QStringLiteral("=") || !m.hasMatch()) return std::nullopt;
  if (!m.hasCaptured(1)) return std::optional<Place>();
  const int x = m.captured(2).toInt(), y = m.captured(4).toInt();
  if (x > 32767 || y > 32767) return std::nullopt;
  return Place{x, y, m.captured(1) == QStringLiteral("-"), m.captured(3) == QStringLiteral("-")};
}

struct CommandLine {
  std::optional<int> exitCode;  // set: the program has answered and ends with it
  std::optional<Place> place;
};

// The options, read before the toolkit starts so that --help and --version
// answer without a display. The toolkit's own options are known here only to
// be let through; -geometry is taken out of argv, so the toolkit does not
// apply it to a window of its own choosing.
CommandLine ReadCommandLine(int& argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  // X11 programs spell their options with one dash: -geometry, -display.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.setApplicationDescription(QStringLiteral("A tiny maze game in a 32 x 32-pixel window."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Show the version."));
  const QCommandLineOption geometry(QStringLiteral("geometry"),
                                    QStringLiteral("Place the window at X, Y pixels for this run, ahead of the "
                                                   "stored place; -X or -Y counts from the right or bottom edge."),
                                    QStringLiteral("[WxH]{+-}X{+-}Y"));
  parser.addOptions({help, version, geometry});
  parser.addOption({QStringLiteral("display"), QStringLiteral("The X display to use."), QStringLiteral("name")});
  parser.addOption(
      {QStringLiteral("platform"), QStringLiteral("The toolkit's platform plugin (xcb, wayland)."), QStringLiteral("name")});
  for (const char* name : {"platformpluginpath", "platformtheme", "plugin", "style", "stylesheet", "session",
                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "qmljsdebugger", "dialogs", "fontengine"}) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : {"reverse", "widgetcount"}) {
    QCommandLineOption option(QString::fromLatin1(name), QString());
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }

  // Usage names the program as it was called, which needs an application.
  auto usage = [&] {
    QCoreApplication app(argc, argv);
    return parser.helpText().toLocal8Bit();
  };
  auto fail = [&](const QString& why) {
    std::fprintf(stderr, "quibbet: %s\n%s", why.toLocal8Bit().constData(), usage().constData());
    return CommandLine{2, {}};
  };

  if (!parser.parse(args)) return fail(parser.errorText());
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  if (parser.isSet(help)) {
    std::fputs(usage().constData(), stdout);
    return {0, {}};
  }
  if (parser.isSet(version)) {
    std::puts("quibbet " QUIBBET_VERSION);
    return {0, {}};
  }
  CommandLine line;
  if (parser.isSet(geometry)) {
    const auto parsed = ParseGeometry(parser.value(geometry));
    if (!parsed) return fail(QStringLiteral("Bad geometry '%1': expected [WxH]{+-}X{+-}Y.").arg(parser.value(geometry)));
    line.place = *parsed;
  }

  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == '-' && a[1] == '-') ++a;
    if (std::strcmp(a, "-geometry") == 0) {
      ++i;
      continue;
    }
    if (std::strncmp(a, "-geometry=", 10) == 0) continue;
    argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return line;
}


// Docks, switchers and taskbars match a window to the desktop entry by these
// names, and show its icon; the window's title stays the game's own.
void NameTheProgramOnTheDesktop() {
  QGuiApplication::setApplicationName(QStringLiteral("quibbet"));
  QGuiApplication::setDesktopFileName(QStringLiteral("quibbet"));
  const platform::Picture icon(art::kIconSide, art::kIconSide, art::IconColors().data());
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.Image())));
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.exitCode) return *line.exitCode;

  if (!platform::ChooseWindowSystem(argc, argv)) return 1;
  platform::ChooseEventLoop();
  platform::LoadNoInputMethod();
  platform::StartNoSessionBus();
  platform::HoldEndingSignals();
  QApplication app(argc, argv);
  platform::SetProcessPolicy();
  NameTheProgramOnTheDesktop();
  // The program ends through End (its menu, a double-click, the end of the
  // session), never because its last visible window (a dialog, say) closed.
  QApplication::setQuitOnLastWindowClosed(false);
  platform::UseDesktopKeyboard();
  Form1 form;
  if (line.place) {
    // X11 counts a minus offset from the edge of the whole desktop; the
    // window is one maze across.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const Place& p = *line.place;
    form.PlaceForThisRun(p.fromRight ? desktop.x() + desktop.width() - art::kMazeSide - p.x : p.x,
                         p.fromBottom ? desktop.y() + desktop.height() - art::kMazeSide - p.y : p.y);
  }
  form.Form_Load();
  return QApplication::exec();
}
