#include "ui/frmMenu.h"

#include "game/Form1.h"
#include "platform/convert.h"
#include "platform/ending.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "ui/frm_Version.h"

namespace {
void Item(platform::MenuItem& item, const char* name, const char* caption, int index = -1) {
  item.Name = name;
  item.Caption = caption;
  item.Index = index;
}
}  // namespace

frmMenu::frmMenu(Form1& form1) : platform::Window("frmMenu"), form1_(form1) {
  SetCaption("frmMenu");
  Item(mpop, "mpop", "mpop");
  Item(medit, "medit", "モード");
  Item(h_c[0], "h_c", "通常", 0);
  Item(h_c[1], "h_c", "上級", 1);
  Item(sep002, "sep002", "-");
  Item(mver, "mver", "バージョン情報");
  Item(sep001, "sep001", "-");
  Item(mend, "mend", "終了");
  medit.Children = {&h_c[0], &h_c[1]};
  mpop.Children = {&medit, &sep002, &mver, &sep001, &mend};
  h_c[0].Click = [this] { h_c_Click(0); };
  h_c[1].Click = [this] { h_c_Click(1); };
  mver.Click = [this] { mver_Click(); };
  mend.Click = [this] { mend_Click(); };
  // The display may go away under the game, taking no window's close with
  // it: the place it had then is kept all the same.
  platform::SetDisplayLostHandler([this] { SavePlace(); });
}

frmMenu::~frmMenu() { platform::SetDisplayLostHandler(nullptr); }

void frmMenu::MarkSpeed(int index) {
  h_c[0].Checked = index == 0;
  h_c[1].Checked = index == 1;
}

void frmMenu::h_c_Click(int Index) {
  // The tick interval of each speed: normal, advanced.
  static constexpr platform::Long kIntervals[] = {80, 60};
  if (Index < 0 || Index > 1) return;
  MarkSpeed(Index);
  form1_.Timer1.SetInterval(kIntervals[Index]);
}

void frmMenu::mver_Click() {
  frm_Version dialog;
  dialog.ShowModal();
}

void frmMenu::mend_Click() {
  platform::Unload(*this);
  platform::End();
}

void frmMenu::SavePlace() {
  // One window's place at one moment: both keys in one write, so that no
  // failure, signal or second copy of the game ending at the same time can
  // store the X of one place with the Y of another.
  RGN_WriteIniKeys("Data", {{"X", platform::SingleText(form1_.Left())}, {"Y", platform::SingleText(form1_.Top())}});
}

void frmMenu::QueryUnload() {
  SavePlace();
  RGN_UnloadOthers(FormName());
  platform::End();
}
