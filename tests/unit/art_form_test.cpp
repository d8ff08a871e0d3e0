// The hidden picture form: loaded on the first read, never shown (it has no
// window), and its pictures carry the built-in pixels in their colours.
#include <algorithm>
#include <type_traits>

#include <gtest/gtest.h>

#include "art/frm_RGN_Picture.h"
#include "art/pictures.h"
#include "core/forms.h"

namespace {

// Looks through the list of loaded forms by name instead of calling the accessor, which would
// itself load the form.
bool IsLoaded() {
  const auto& forms = core::Forms();
  return std::any_of(forms.begin(), forms.end(), [](core::Form* f) { return f->FormName() == "frm_RGN_Picture"; });
}

TEST(PictureForm, LoadedOnFirstReadHiddenAndReloadedAfterUnload) {
  // Holds while nothing earlier in the same process has read the form.
  EXPECT_FALSE(IsLoaded());
  frm_RGN_Picture& form = frm_RGN_Picture_Instance();
  EXPECT_TRUE(IsLoaded());
  EXPECT_EQ(&frm_RGN_Picture_Instance(), &form) << "a second read loaded it again";
  static_assert(!std::is_base_of_v<core::Surface, frm_RGN_Picture>, "a form with no window, never shown");
  EXPECT_EQ(form.Caption(), "frm_RGN_Picture");

  core::Unload(form);
  EXPECT_FALSE(IsLoaded());
  // Goes through the accessor again, as that is what loads the form anew; the old reference is not
  // used after the unload.
  EXPECT_EQ(frm_RGN_Picture_Instance().pPicture(11).WidthPx(), 5);
  EXPECT_TRUE(IsLoaded());
}

TEST(PictureForm, PicturesHoldTheBuiltInPixels) {
  const frm_RGN_Picture& form = frm_RGN_Picture_Instance();
  for (int i = 0; i < art::kPictureCount; ++i) {
    SCOPED_TRACE(i);
    const art::PictureBits& bits = art::PictureData(i);
    const core::Picture& pic = form.pPicture(i);
    ASSERT_EQ(pic.WidthPx(), bits.width);
    ASSERT_EQ(pic.HeightPx(), bits.height);
    for (int y = 0; y < bits.height; ++y) {
      // ASSERT stops at the first wrong pixel, so one bad picture does not flood the output.
      for (int x = 0; x < bits.width; ++x) ASSERT_EQ(pic.PixelAt(x, y), art::PaletteColor(bits.At(x, y))) << x << "," << y;
    }
  }
  // An index with no picture, past the end or negative, gives an empty picture and not an error.
  EXPECT_EQ(form.pPicture(13).WidthPx(), 0);
  EXPECT_EQ(form.pPicture(-1).WidthPx(), 0);
}

}  // namespace
