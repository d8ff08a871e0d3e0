#pragma once
// The hidden form that holds the popup menu: speed, version, exit.
#include <functional>
#include <iterator>
#include <optional>

#include "core/forms.h"
#include "core/menu.h"
#include "core/types.h"

class frmMenu : public core::Window {
 public:
  // Where the game window stands, in twips.
  struct Place {
    core::Single Left = 0;
    core::Single Top = 0;
  };
  // The two calls the menu makes on the game window it belongs to.
  struct Owner {
    std::function<void(int mode)> SetSpeed;  // the tick interval of speed mode `mode`
    // None while the window has no place of its own yet (it is not shown, or
    // the window system is still putting it there), or none it could have
    // had.
    std::function<std::optional<Place>()> ReadPlace;
  };

  // One item for each speed mode, normal first.
  static constexpr const char* kSpeedCaptions[] = {"通常", "上級"};
  static constexpr int kSpeedItems = static_cast<int>(std::size(kSpeedCaptions));

  explicit frmMenu(Owner owner);
  ~frmMenu() override;

  // The check mark on speed item `index` alone, without touching the timer:
  // start-up sets the interval itself, the speed switch after the marks.
  void MarkSpeed(int index);

  // Stores the game window's place in the settings file, as the exit does;
  // before the window has a place, the stored one stays as it was.
  void SavePlace();

  void h_c_Click(int Index);
  void mver_Click();
  void mend_Click();

  core::MenuItem mpop;
  core::MenuItem medit;
  core::MenuItem h_c[kSpeedItems];
  core::MenuItem sep002;
  core::MenuItem mver;
  core::MenuItem sep001;
  core::MenuItem mend;

 protected:
  void QueryUnload() override;

 private:
  Owner owner_;
};
