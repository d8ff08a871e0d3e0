#include "core/forms.h"

#include <algorithm>
#include <cmath>

#include "core/monitors.h"
#include "core/runtime.h"
#include "core/toplevel.h"
#include "host/host.h"

namespace core {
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

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  CaptionChanged();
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

void EndSession() {
  // A form's unload may unload others, or end the program: each is looked up
  // again before it is unloaded.
  const std::vector<Form*> forms = Forms();
  for (Form* form : forms) {
    const auto& now = Forms();
    if (std::find(now.begin(), now.end(), form) != now.end()) Unload(*form);
  }
  End(0);
}

Window::Window(std::string name) : Form(name), Surface(nullptr, name) {
  AttachWindow(std::make_unique<TopLevel>(*this));
  // Closed by the window manager: unloaded, as the run time unloads a form
  // whose close box is pressed.
  onCloseRequest = [this] { Unload(*this); };
}

Window::~Window() = default;

void Window::CaptionChanged() { HostWindow()->SetTitle(Caption()); }

void Window::SetBorderless(bool borderless) { HostWindow()->SetBorderless(borderless); }

void Window::SetShowInTaskbar(bool show) {
  showInTaskbar_ = show;
  HostWindow()->SetInTaskbar(show);
}

bool Window::HasPlace() const {
  const host::Window& w = *HostWindow();
  const double scale = w.Scale();
  const host::Rect g = w.Geometry();
  const core::Point at{g.x, g.y};
  const core::Size size{g.width, g.height};
  return std::isfinite(scale) && scale >= 1 && size == SurfaceAccess::FormGeometry(*this).size() &&
         KeepWithinWindowSystem(at, size, scale) == at;
}

bool Window::Placed() const { return HostWindow()->Placed(); }

void Window::CloseWindows() { HostWindow()->Close(); }

}  // namespace core
