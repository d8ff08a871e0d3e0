#include "app/wiring.h"

#include <optional>

#include "game/numbers.h"
#include "ui/Form1_mouse.h"

namespace app {

static_assert(game::kSpeedModes == frmMenu::kSpeedItems, "one menu item for each speed");

Game::Game()
    : menu(frmMenu::Owner{
          .SetSpeed = [this](int mode) { form.SetSpeed(mode); },
          .ReadPlace = [this]() -> std::optional<frmMenu::Place> {
            // An end that comes before the window is placed (a signal in the
            // first moments of start-up) finds it where the window system
            // holds it on its way, and a window with no place it could have
            // had (an odd scale) has none to keep: no place of the game's.
            if (!form.Placed() || !form.HasPlace()) return std::nullopt;
            return frmMenu::Place{form.Left(), form.Top()};
          },
      }) {
  form.SetMenuForm({
      .MarkSpeed = [this](int mode) { menu.MarkSpeed(mode); },
      .MouseDown = [this](int button) { Form1_MouseDown(form, form.Timer1, menu, button); },
      .DblClick = [] { Form1_DblClick(); },
      .Unload = [this] {
        if (menu.Loaded()) core::Unload(menu);
      },
  });
}

}  // namespace app
