#pragma once
// Forms: the loaded-forms collection, Unload, the end of a session, and the
// forms with a window of their own.
#include <string>
#include <vector>

#include "core/surface.h"

namespace core {

class Form {
 public:
  explicit Form(std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  const std::string& FormName() const { return formName_; }
  bool Loaded() const { return loaded_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);

 protected:
  // Runs first when the form is unloaded, whatever the reason.
  virtual void QueryUnload() {}
  // Takes the form's windows down; the object itself lives on.
  virtual void CloseWindows() {}
  // The caption shows in the form's window, for a form that has one.
  virtual void CaptionChanged() {}

 private:
  friend void Unload(Form& form);
  std::string formName_;
  std::string caption_;
  bool loaded_ = true;
  bool unloading_ = false;
};

// The loaded forms, in the order they were loaded.
const std::vector<Form*>& Forms();

// Runs the form's QueryUnload, closes its windows and removes it from Forms.
// Unloading a form that is not loaded does nothing.
void Unload(Form& form);

// Every loaded form unloaded, in the order they were loaded, as at the end of
// a session; then End(0).
[[noreturn]] void EndSession();

// A form with a window of its own: a top-level surface.
class Window : public Form, public Surface {
 public:
  explicit Window(std::string name);
  ~Window() override;

  // A borderless window with no taskbar entry; must be set before the window
  // is first shown.
  void SetBorderless(bool borderless);
  void SetShowInTaskbar(bool show);
  bool ShowInTaskbar() const { return showInTaskbar_; }
  // Whether the window is shown, and shown where Left and Top say: not yet
  // while the window system is still putting it in its place after it was
  // shown.
  bool Placed() const;

  // Whether Left and Top are a place the window could have had: it has its
  // form's size, at a scale the window system shows (a finite one, at least
  // one device pixel to a pixel), and the place lies within the window
  // system's coordinates. A scale the toolkit took from an odd setting, or a
  // window manager that gave the window another size, leaves it none.
  bool HasPlace() const;

 protected:
  void CloseWindows() override;
  void CaptionChanged() override;

 private:
  bool showInTaskbar_ = true;
};

}  // namespace core
