#include "ui/frmMenu.h"

#include <utility>

#include "core/convert.h"
#include "core/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "ui/frm_Version.h"

namespace {
void Item(core::MenuItem& item, const char* name, const char* caption, int index = -1) {
  item.Name = name;
  item.Caption = caption;
  item.Index = index;
}
}  // namespace

frmMenu::frmMenu(Owner owner) : core::Window("frmMenu"), owner_(std::move(owner)) {
  SetCaption("frmMenu");
  Item(mpop, "mpop", "mpop");
  Item(medit, "medit", "モード");
  for (int i = 0; i < kSpeedItems; ++i) Item(h_c[i], "h_c", kSpeedCaptions[i], i);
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
}

frmMenu::~frmMenu() = default;

void frmMenu::MarkSpeed(int index) {
  for (int i = 0; i < kSpeedItems; ++i) h_c[i].Checked = index == i;
}

void frmMenu::h_c_Click(int Index) {
  if (Index < 0 || Index >= kSpeedItems) return;
  MarkSpeed(Index);
  owner_.SetSpeed(Index);
}

void frmMenu::mver_Click() {
  frm_Version dialog;
  dialog.ShowModal();
}

// The unload ends the program (QueryUnload).
void frmMenu::mend_Click() { core::Unload(*this); }

void frmMenu::SavePlace() {
  // One window's place at one moment: both keys in one write, so that no
  // failure, signal or second copy of the game ending at the same time can
  // store the X of one place with the Y of another.
  // A window with no place it could have had stores none: the file keeps
  // the last real one.
  const std::optional<Place> place = owner_.ReadPlace();
  if (!place) return;
  RGN_WriteIniKeys("Data", {{"X", core::SingleText(place->Left)}, {"Y", core::SingleText(place->Top)}});
}

void frmMenu::QueryUnload() {
  SavePlace();
  RGN_UnloadOthers(FormName());
  core::End();
}
