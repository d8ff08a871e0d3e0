#pragma once
// The version dialog: modal, fixed size, centred, above the game window.
#include <memory>

#include "platform/forms.h"

class QDialog;

class frm_Version : public platform::Form {
 public:
  frm_Version();
  ~frm_Version() override;
  // Shows the dialog and returns when it has been unloaded.
  void ShowModal();
  QDialog* Dialog() const { return dialog_.get(); }
  void Command1_Click();

 protected:
  void CloseWindows() override;

 private:
  void Form_Load();
  std::unique_ptr<QDialog> dialog_;
};
