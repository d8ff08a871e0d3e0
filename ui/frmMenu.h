#pragma once
// The hidden form that holds the popup menu: speed, version, exit.
#include "platform/forms.h"
#include "platform/menu.h"

class Form1;

class frmMenu : public platform::Window {
 public:
  explicit frmMenu(Form1& form1);
  ~frmMenu() override;

  // Start-up's marking of the speed items: the check on item `index` alone,
  // without touching the timer (start-up sets the interval itself).
  void MarkSpeed(int index);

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
