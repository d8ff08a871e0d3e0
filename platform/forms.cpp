#include "platform/forms.h"

#include <algorithm>

#include <QWidget>

namespace platform {
namespace {
std::vector<Form*>& LoadedForms() {
  static std::vector<Form*> forms;
  return forms;
}
}  // namespace

Form::Form(std::string name) : formName_(std::move(name)) { LoadedForms().push_back(this); }

Form::~Form() {
  auto& forms = LoadedForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
}

const std::vector<Form*>& Forms() { return LoadedForms(); }

void Unload(Form& form) {
  // A form whose unload is under way is not unloaded again by the forms its
  // QueryUnload unloads in turn.
  if (!form.loaded_ || form.unloading_) return;
  form.unloading_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{form.unloading_};
  form.QueryUnload();
  // QueryUnload may itself have unloaded the form (or ended the program).
  if (!form.loaded_) return;
  form.loaded_ = false;
  auto& forms = LoadedForms();
  forms.erase(std::remove(forms.begin(), forms.end(), &form), forms.end());
  form.CloseWindows();
}

Window::Window(std::string name) : Form(name), Surface(nullptr, name) {
  // Closed by the window manager: unloaded, as the run time unloads a form
  // whose close box is pressed.
  onCloseRequest = [this] { Unload(*this); };
}

Window::~Window() = default;

void Window::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Widget()->setWindowTitle(QString::fromStdString(caption_));
}

void Window::SetBorderless(bool borderless) {
  Widget()->setWindowFlag(Qt::FramelessWindowHint, borderless);
}

void Window::SetShowInTaskbar(bool show) {
  showInTaskbar_ = show;
  // A tool window stays off most taskbars; the EWMH state added when the
  // window is shown covers the rest.
  Widget()->setWindowFlag(Qt::Tool, !show);
}

void Window::CloseWindows() { Widget()->hide(); }

}  // namespace platform
