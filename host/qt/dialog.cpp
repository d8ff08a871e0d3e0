#include "host/qt/dialog.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "host/qt/drag.h"
#include "host/qt/toolkit_x11.h"
#include "host/x11/wm.h"

namespace host::qt {
namespace {

// A form label's text starts in its top-left corner.
constexpr Qt::Alignment kLabelAlignment = Qt::AlignLeft | Qt::AlignTop;

QFont FontOf(const Font& f) {
  QFont font;
  QStringList families;
  for (const std::string& name : f.families) families << QString::fromStdString(name);
  font.setFamilies(families);
  font.setPointSizeF(f.points);
  font.setBold(f.bold);
  return font;
}

QRect RectOf(const Rect& r) { return QRect(r.x, r.y, r.width, r.height); }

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

class QtDialog : public QDialog, public Dialog {
 public:
  QtDialog(const DialogDescription& d, DialogEvents& events, std::function<void()> pump)
      : events_(events), pump_(std::move(pump)) {
    setWindowTitle(QString::fromStdString(d.title));
    // A fixed dialog border: a title and a close box, nothing to minimise,
    // maximise or resize. Without the customize hint the toolkit would ask
    // the window manager for its default buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(d.size.width, d.size.height);
    setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(d.icon))));
    for (const DialogControl& c : d.controls) {
      QWidget* w = nullptr;
      switch (c.kind) {
        case DialogControl::Kind::kPicture: {
          auto* label = new QLabel(this);
          label->setPixmap(QPixmap::fromImage(ImageOf(c.picture)));
          w = label;
          break;
        }
        case DialogControl::Kind::kLabel: {
          auto* label = new QLabel(QString::fromStdString(c.text), this);
          label->setFont(FontOf(c.font));
          label->setAlignment(kLabelAlignment);
          w = label;
          break;
        }
        case DialogControl::Kind::kRule: w = new Rule(this); break;
        case DialogControl::Kind::kButton: {
          auto* button = new QPushButton(QString::fromStdString(c.text), this);
          button->setDefault(c.isDefault);
          const std::string name = c.name;
          QObject::connect(button, &QPushButton::clicked, [this, name] { events_.Clicked(name); });
          w = button;
          break;
        }
      }
      w->setObjectName(QString::fromStdString(c.name));
      w->setGeometry(RectOf(c.box));
    }
    // Above the always-on-top game window, and off the taskbar like it.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }

  void Show() override {
    setWindowModality(Qt::ApplicationModal);
    CentreOnScreen(*this, pump_);
    show();
    KeepAboveAndOffTaskbar();
    CentreOnScreen(*this, pump_);
  }
  void Hide() override { hide(); }

 protected:
  // Closing through the close box is the form's to decide.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    events_.CloseRequested();
  }
  // The form has no cancel button, so Escape closes nothing.
  void reject() override {}

 private:
  void KeepAboveAndOffTaskbar() {
    if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
      setWindowFlag(Qt::WindowStaysOnTopHint, true);
      show();
    }
    if (::_XDisplay* d = ToolkitDisplay()) x11::AddNetWmStates(d, static_cast<unsigned long>(winId()), true, isVisible());
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
  }

  DialogEvents& events_;
  std::function<void()> pump_;
};

}  // namespace

QImage ImageOf(const Picture& p) {
  QImage image(p.width, p.height, QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) image.setPixel(x, y, p.pixels[static_cast<std::size_t>(y * p.width + x)]);
  return image;
}

std::unique_ptr<Dialog> MakeDialog(const DialogDescription& description, DialogEvents& events,
                                   std::function<void()> pump) {
  return std::make_unique<QtDialog>(description, events, std::move(pump));
}

}  // namespace host::qt
