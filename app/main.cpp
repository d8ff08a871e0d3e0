// Makes the host, the game window and its menu form, connects them, and
// loads the start-up form.
#include <algorithm>
#include <vector>

#include "app/command_line.h"
#include "app/wiring.h"
#include "art/icon.h"
#include "art/pictures.h"
#include "core/forms.h"
#include "core/runtime.h"
#include "core/surface.h"
#include "host/host.h"

namespace {

// How the program ends when nobody asked it to through its menu.
class Endings : public host::EndingEvents {
 public:
  explicit Endings(app::Game& game) : game_(game) {}
  // The place is saved as the menu's exit saves it: the game window's
  // unload unloads the menu form, which writes it.
  void SessionEnding() override { core::EndSession(); }
  // The display may go away under the game, taking no window's close with
  // it: the place it had then is kept all the same.
  void DisplayLost() override { game_.menu.SavePlace(); }

 private:
  app::Game& game_;
};

}  // namespace

int main(int argc, char** argv) {
  const app::CommandLine line = app::ReadCommandLine(argc, argv);
  if (line.exitCode) return *line.exitCode;

  const core::Picture icon(art::kIconSide, art::kIconSide, art::IconColors().data());
  const std::unique_ptr<host::Host> host = host::Make(argc, argv, {"quibbet", "Quibbet", core::HostPicture(icon)});
  if (!host) return 1;
  core::UseHost(*host);
  core::App::SetTitle("Quibbet");

  app::Game game;
  Endings endings(game);
  host->SetEndingEvents(&endings);
  if (line.place) {
    // X11 counts a minus offset from the edge of the whole desktop (every
    // monitor); the window is one maze across.
    const std::vector<host::Monitor> monitors = host->Monitors();
    int left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const host::Rect& g = monitors[i].geometry;
      left = i ? std::min(left, g.x) : g.x;
      top = i ? std::min(top, g.y) : g.y;
      right = i ? std::max(right, g.x + g.width) : g.x + g.width;
      bottom = i ? std::max(bottom, g.y + g.height) : g.y + g.height;
    }
    const app::Place& p = *line.place;
    game.form.PlaceForThisRun(p.fromRight ? right - art::kMazeSide - p.x : p.x,
                              p.fromBottom ? bottom - art::kMazeSide - p.y : p.y);
  }
  game.form.Form_Load();
  host->Run();
  return 0;
}
