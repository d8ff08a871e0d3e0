#pragma once
// The version dialog: modal, fixed size, centred, above the game window. The
// form describes it; the host builds it.
#include <memory>

#include "core/forms.h"
#include "host/host.h"

class frm_Version : public core::Form, private host::DialogEvents {
 public:
  frm_Version();
  ~frm_Version() override;
  // Shows the dialog and returns when it has been unloaded.
  void ShowModal();
  void Command1_Click();

  // What the dialog holds, laid out in twips as the form is, in pixels.
  static host::DialogDescription Description();

 protected:
  void CloseWindows() override;

 private:
  void Form_Load();
  void Clicked(const std::string& control) override;
  void CloseRequested() override;
  std::unique_ptr<host::Dialog> dialog_;
};
