#pragma once
// The hidden form that holds the popup menu: speed, version, exit.
#include <functional>
#include <iterator>

#include "platform/forms.h"
#include "platform/menu.h"
#include "platform/types.h"

class frmMenu : public platform::Window {
 public:
  // Where the game window stands, in twips.
  struct Place {
    platform::Single Left = 0;
    platform::Single Top = 0;
  };
  // The two calls the menu makes on the game window it belongs to.
  struct Owner {
    std::function<void(int mode)> SetSpeed;  // the tick interval of speed mode `mode`
    std::function<Place()> ReadPlace;
  };

  // One item for each speed mode, normal first.
  static constexpr const char* kSpeedCaptions[] = {"通常", "上級"};
  static constexpr int kSpeedItems = static_cast<int>(std::size(kSpeedCaptions));

  explicit frmMenu(Owner owner);
  ~frmMenu() override;

  // The check mark on speed item `index` alone, without touching the timer:
  // start-up sets the interval itself, the speed switch after the marks.
  void MarkSpeed(int index);

  // Stores the game window's place in the settings file, as the exit does.
  void SavePlace();

  void h_c_Click(int Index);
  void mver_Click();
  void mend_Click();

  platform::MenuItem mpop;
  platform::MenuItem medit;
  platform::MenuItem h_c[kSpeedItems];
  platform::MenuItem sep002;
  platform::MenuItem mver;
  platform::MenuItem sep001;
  platform::MenuItem mend;

 protected:
  void QueryUnload() override;

 private:
  Owner owner_;
};
