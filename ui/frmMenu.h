#pragma once
// The hidden form that holds the popup menu: speed, version, exit.
#include "platform/forms.h"
#include "platform/menu.h"

class Form1;

class frmMenu : public platform::Window {
 public:
  explicit frmMenu(Form1& form1);
  ~frmMenu() override;

  // The check mark on speed item `index` alone, without touching the timer:
  // start-up sets the interval itself, the speed switch after the marks.
  void MarkSpeed(int index);

  // Stores Form1's place in the settings file, as the exit does.
  void SavePlace();

  void h_c_Click(int Index);
  void mver_Click();
  void mend_Click();

  platform::MenuItem mpop;
  platform::MenuItem medit;
  platform::MenuItem h_c[2];
  platform::MenuItem sep002;
  platform::MenuItem mver;
  platform::MenuItem sep001;
  platform::MenuItem mend;

 protected:
  void QueryUnload() override;

 private:
  Form1& form1_;
};
