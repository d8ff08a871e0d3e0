#include "art/frm_RGN_Picture.h"

#include <vector>

frm_RGN_Picture::frm_RGN_Picture() : core::Form("frm_RGN_Picture") { SetCaption("frm_RGN_Picture"); }

const core::Picture& frm_RGN_Picture::pPicture(int index) const {
  if (index < 0 || index >= art::kPictureCount) return none_;
  std::optional<core::Picture>& picture = pPicture_[static_cast<std::size_t>(index)];
  if (!picture) {
    const art::PictureBits& bits = art::PictureData(index);
    const std::vector<core::Long> colors = art::PictureColors(index);
    picture.emplace(bits.width, bits.height, colors.data());
  }
  return *picture;
}

frm_RGN_Picture& frm_RGN_Picture_Instance() {
  // Never destroyed at exit: the loaded forms' list it leaves may be gone
  // by then.
  static frm_RGN_Picture* form = nullptr;
  // Reading a picture of an unloaded form loads it anew, as the run time does.
  if (form == nullptr || !form->Loaded()) {
    delete form;
    form = new frm_RGN_Picture();
  }
  return *form;
}
