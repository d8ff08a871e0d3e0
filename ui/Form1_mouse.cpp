// Form1's mouse: everything the user does to the borderless window itself.
#include "game/Form1.h"
#include "platform/menu.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "ui/frmMenu.h"

void Form1::Form_MouseDown(int button, int /*shift*/, Single /*x*/, Single /*y*/) {
  Timer1.SetEnabled(false);
  if (button == platform::vbRightButton) platform::PopupMenu(*this, Menu().mpop);
  if (button == platform::vbLeftButton) RGN_DragWindow(*this);
  // On again whatever it was before: the press paused the game, and ending the
  // press resumes it.
  Timer1.SetEnabled(true);
}

void Form1::Label1_MouseDown(int button, int shift, Single x, Single y) { Form_MouseDown(button, shift, x, y); }

void Form1::Form_DblClick() { platform::End(); }
void Form1::Label1_DblClick() { platform::End(); }
