#include "ui/Form1_mouse.h"

#include "core/menu.h"
#include "core/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "ui/frmMenu.h"

void Form1_MouseDown(core::Window& form, core::Timer& timer, frmMenu& menu, int button) {
  timer.SetEnabled(false);
  if (button == core::vbRightButton) core::PopupMenu(form, menu.mpop);
  if (button == core::vbLeftButton) RGN_DragWindow(form);
  // On again whatever it was before: the press paused the game, and ending the
  // press resumes it.
  timer.SetEnabled(true);
}

void Form1_DblClick() { core::End(); }
