#pragma once
// The hidden form that holds the built-in pictures for the engine to paint.
// It is never shown, and has no window: it is loaded the first time a
// picture is read.
#include <array>
#include <optional>

#include "art/pictures.h"
#include "core/forms.h"
#include "core/surface.h"

class frm_RGN_Picture : public core::Form {
 public:
  frm_RGN_Picture();

  // Picture `index`, 0 to art::kPictureCount - 1; an empty picture for any other index.
  const core::Picture& pPicture(int index) const;

 private:
  // Each made when first read: a start shows the first stage's maze and the
  // figures, and the other mazes wait for their stages.
  mutable std::array<std::optional<core::Picture>, art::kPictureCount> pPicture_;
  core::Picture none_;
};

// The loaded form, loading it first when it is not (again after an Unload).
frm_RGN_Picture& frm_RGN_Picture_Instance();
