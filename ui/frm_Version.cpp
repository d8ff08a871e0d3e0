#include "ui/frm_Version.h"

#include "art/icon.h"
#include "core/runtime.h"
#include "core/surface.h"
#include "quibbet_version.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace {

// The dialog is laid out in twips, square ones: one conversion serves both axes.
int Px(int twips) { return TwipsToPixelsX(twips); }

host::Rect Box(int left, int top, int width, int height) { return {Px(left), Px(top), Px(width), Px(height)}; }

host::Picture Icon() { return core::HostPicture(core::Picture(art::kIconSide, art::kIconSide, art::IconColors().data())); }

}  // namespace

frm_Version::frm_Version() : core::Form("frm_Version") {}

frm_Version::~frm_Version() = default;

host::DialogDescription frm_Version::Description() {
  using Kind = host::DialogControl::Kind;
  host::DialogDescription d;
  d.title = "バージョン情報";
  d.size = {Px(3945), Px(1125)};
  d.icon = Icon();
  host::DialogControl image1{.kind = Kind::kPicture, .name = "Image1", .box = Box(180, 210, 480, 480)};
  image1.picture = d.icon;
  // The dialog's face is a Japanese Mincho; where the original one is absent,
  // IPA's proportional Mincho stands in.
  const host::Font mincho{{"ＭＳ Ｐ明朝", "IPAPMincho", "IPA P明朝", "IPAMincho"}, 11.25, true};
  const host::Font times{{"Times New Roman", "Liberation Serif", "serif"}, 9.75, true};
  d.controls = {
      image1,
      {.kind = Kind::kLabel, .name = "Label3", .box = Box(840, 180, 2055, 285), .text = "Quibbet", .font = mincho},
      {.kind = Kind::kLabel, .name = "Label2", .box = Box(1515, 525, 1515, 285), .text = "Version " QUIBBET_VERSION,
       .font = times},
      {.kind = Kind::kRule, .name = "Line1", .box = {0, Px(870), d.size.width, 3}},
      {.kind = Kind::kButton, .name = "Command1", .box = Box(3075, 120, 795, 345), .text = "OK", .isDefault = true},
  };
  return d;
}

void frm_Version::Form_Load() { dialog_ = core::Host().MakeDialog(Description(), *this); }

void frm_Version::Command1_Click() { core::Unload(*this); }

void frm_Version::Clicked(const std::string& control) {
  if (control == "Command1") Command1_Click();
}

// Closing through the close box unloads the form, like the OK button.
void frm_Version::CloseRequested() { core::Unload(*this); }

void frm_Version::ShowModal() {
  Form_Load();
  dialog_->Show();
  while (Loaded()) core::WaitForEvents();
}

void frm_Version::CloseWindows() {
  if (dialog_) dialog_->Hide();
}
