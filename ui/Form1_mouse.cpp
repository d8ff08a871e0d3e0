#include "ui/Form1_mouse.h"

#include "platform/menu.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "ui/frmMenu.h"

void Form1_MouseDown(platform::Window& form, platform::Timer& timer, frmMenu& menu, int button) {
  timer.SetEnabled(false);
  if (button == platform::vbRightButton) platform::PopupMenu(form, menu.mpop);
  if (button == platform::vbLeftButton) RGN_DragWindow(form);
  // On again whatever it was before: the press paused the game, and ending the
  // press resumes it.
  timer.SetEnabled(true);
}

void Form1_DblClick() { platform::End(); }
