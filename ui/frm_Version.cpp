#include "ui/frm_Version.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "art/icon.h"
#include "platform/desktop.h"
#include "platform/runtime.h"
#include "platform/surface.h"
#include "quibbet_version.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// The dialog is laid out in twips, square ones: one conversion serves both axes.
int Px(int twips) { return TwipsToPixelsX(twips); }

// A form label's text starts in its top-left corner.
constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignTop;

QImage IconImage() { return platform::Picture(art::kIconSide, art::kIconSide, art::IconColors().data()).Image(); }

// The rule across the dialog: a white line over a dark one two pixels wide.
class Rule : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width(), 1, Qt::white);
    p.fillRect(0, 1, width(), 2, palette().color(QPalette::WindowText));
  }
};

// Closing through the close box unloads the form, like the OK button.
class VersionDialog : public QDialog {
 public:
  explicit VersionDialog(frm_Version& form) : form_(form) {}

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    platform::Unload(form_);
  }
  // The form has no cancel button, so Escape closes nothing.
  void reject() override {}

 private:
  frm_Version& form_;
};

QFont MinchoFont() {
  // The dialog's face is a Japanese Mincho; where the original one is absent,
  // IPA's proportional Mincho stands in.
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("IPAPMincho"), QStringLiteral("IPA P明朝"),
                    QStringLiteral("IPAMincho")});
  font.setPointSizeF(11.25);
  font.setBold(true);
  return font;
}

}  // namespace

frm_Version::frm_Version() : platform::Form("frm_Version") {}

frm_Version::~frm_Version() = default;

void frm_Version::Form_Load() {
  dialog_ = std::make_unique<VersionDialog>(*this);
  QDialog& d = *dialog_;
  d.setWindowTitle(QStringLiteral("バージョン情報"));
  // A fixed dialog border: a title and a close box, nothing to minimise,
  // maximise or resize. Without the customize hint the toolkit would ask the
  // window manager for its default buttons.
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  d.setFixedSize(Px(3945), Px(1125));
  const QIcon icon(QPixmap::fromImage(IconImage()));
  d.setWindowIcon(icon);

  auto* image1 = new QLabel(&d);
  image1->setObjectName("Image1");
  image1->setPixmap(QPixmap::fromImage(IconImage()));
  image1->setGeometry(Px(180), Px(210), Px(480), Px(480));

  auto* label3 = new QLabel(QStringLiteral("Quibbet"), &d);
  label3->setObjectName("Label3");
  label3->setFont(MinchoFont());
  label3->setGeometry(Px(840), Px(180), Px(2055), Px(285));
  label3->setAlignment(kLabelAlignment);

  auto* label2 = new QLabel(QStringLiteral("Version " QUIBBET_VERSION), &d);
  label2->setObjectName("Label2");
  QFont times;
  times.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("serif")});
  times.setPointSizeF(9.75);
  times.setBold(true);
  label2->setFont(times);
  label2->setGeometry(Px(1515), Px(525), Px(1515), Px(285));
  label2->setAlignment(kLabelAlignment);

  auto* rule = new Rule(&d);
  rule->setObjectName("Line1");
  rule->setGeometry(0, Px(870), d.width(), 3);

  auto* ok = new QPushButton(QStringLiteral("OK"), &d);
  ok->setObjectName("Command1");
  ok->setGeometry(Px(3075), Px(120), Px(795), Px(345));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, [this] { Command1_Click(); });

  // Above the always-on-top game window, and off the taskbar like it.
  d.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void frm_Version::Command1_Click() { platform::Unload(*this); }

void frm_Version::ShowModal() {
  Form_Load();
  QDialog& d = *dialog_;
  d.setWindowModality(Qt::ApplicationModal);
  platform::CentreOnScreen(d);
  d.show();
  platform::KeepAboveAndOffTaskbar(d);
  platform::CentreOnScreen(d);
  QEventLoop loop;
  while (Loaded()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
}

void frm_Version::CloseWindows() {
  if (dialog_) dialog_->hide();
}
