// What a window shows: its image with its children and labels composed over
// it, pixel by pixel, without a screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colour.h"

#include "art/font.h"
#include "core/compositor.h"
#include "core/gdi.h"
#include "core/surface.h"

using namespace core;

namespace {

// One letter per colour in the pictures below.
struct Ink {
  char letter;
  Long color;
};
constexpr Ink kInks[] = {
    {'.', 0x00404040},  // the window, and the plate as the game paints it
    {'r', 0x000000FF}, {'g', 0x0000FF00}, {'b', 0x00FF0000}, {'y', 0x0000FFFF}, {'w', 0x00FFFFFF},
};

Long ColorOf(char letter) {
  for (const Ink& i : kInks)
    if (i.letter == letter) return i.color;
  ADD_FAILURE() << "no colour for '" << letter << "'";
  return -1;
}

char LetterOf(Pixel rgb) {
  const Long c = FromPixel(rgb);
  for (const Ink& i : kInks)
    if (i.color == c) return i.letter;
  return '?';
}

// Two glyphs small enough to draw by hand: a diagonal and a solid block.
PixelFont TinyFont() {
  PixelFont font;
  font.height = 2;
  font.spacing = 1;
  font.glyphs = {{U'x', 2, {0b10, 0b01}}, {U'#', 3, {0b111, 0b111}}};
  return font;
}
const PixelFont kTiny = TinyFont();

constexpr Single kTwips = 15;  // per pixel

// A window and what lies in it, placed in pixels.
struct Scene {
  Surface window{nullptr, "Window"};
  std::vector<std::unique_ptr<Surface>> boxes;
  std::vector<std::unique_ptr<Label>> labels;  // after the boxes: they go first

  Scene(int width, int height) {
    window.SetWidth(width * kTwips);
    window.SetHeight(height * kTwips);
    window.SetBackColor(ColorOf('.'));
  }
  Surface& Box(Surface& parent, Rect px, char color) {
    boxes.push_back(std::make_unique<Surface>(&parent, "Box"));
    Surface& box = *boxes.back();
    box.Move(px.x * kTwips, px.y * kTwips, px.width * kTwips, px.height * kTwips);
    box.SetBackColor(ColorOf(color));
    return box;
  }
  // The shape is given as rectangles in the box's own pixels; none at all is
  // an empty shape.
  static void Shape(Surface& box, const std::vector<Rect>& rects) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    for (const Rect& r : rects) {
      HRGN part = CreateRectRgn(r.x, r.y, r.right(), r.bottom());
      CombineRgn(shape, shape, part, RGN_OR);
      DeleteObject(part);
    }
    ASSERT_NE(SetWindowRgn(box.hWnd(), shape, true), 0);
  }
  Label& Text(Surface& parent, Rect px, std::string caption, char color, const PixelFont& font) {
    labels.push_back(std::make_unique<Label>(parent, "Text"));
    Label& label = *labels.back();
    label.Move(px.x * kTwips, px.y * kTwips, px.width * kTwips, px.height * kTwips);
    label.SetCaption(std::move(caption));
    label.SetForeColor(ColorOf(color));
    label.SetFont(&font);
    return label;
  }
};

std::string Picture(const Image& image) {
  std::string out;
  for (int y = 0; y < image.height(); ++y) {
    out += "\n  ";
    for (int x = 0; x < image.width(); ++x) out += LetterOf(image.pixel(x, y));
  }
  return out;
}

struct Case {
  const char* what;
  std::function<void(Scene&)> build;
  std::vector<std::string> shows;  // the frame, one string per row
};

const Case kCases[] = {
    {"children lie over the window, each above those made before it, cut at the window's edge",
     [](Scene& s) {
       s.Box(s.window, {1, 0, 3, 3}, 'r');
       s.Box(s.window, {3, 1, 4, 4}, 'g');
     },
     {".rrr..",
      ".rrggg",
      ".rrggg",
      "...ggg"}},
    {"a shaped child shows only inside its shape; an empty shape shows nothing",
     [](Scene& s) {
       Scene::Shape(s.Box(s.window, {1, 1, 4, 3}, 'r'), {{0, 0, 1, 3}, {1, 2, 3, 1}});
       Scene::Shape(s.Box(s.window, {4, 0, 2, 2}, 'g'), {});
     },
     {"......",
      ".r....",
      ".r....",
      ".rrrr.",
      "......"}},
    {"a hidden child shows nothing, nor does anything inside it; a hidden label paints nothing",
     [](Scene& s) {
       Surface& hidden = s.Box(s.window, {1, 1, 3, 2}, 'r');
       s.Box(hidden, {0, 0, 1, 1}, 'g');
       hidden.SetVisible(false);
       s.Box(s.window, {4, 1, 1, 2}, 'b');
       s.Text(s.window, {0, 3, 6, 1}, "#", 'y', kTiny).SetVisible(false);
     },
     {"......",
      "....b.",
      "....b.",
      "......"}},
    {"a grandchild shows only inside its parent's box and its parent's shape",
     [](Scene& s) {
       Surface& parent = s.Box(s.window, {1, 1, 4, 4}, 'g');
       Scene::Shape(parent, {{0, 0, 4, 2}, {0, 2, 2, 2}});
       s.Box(parent, {1, 1, 5, 5}, 'b');
     },
     {".......",
      ".gggg..",
      ".gbbb..",
      ".gb....",
      ".gb....",
      ".......",
      "......."}},
    {"a label paints only its text, centred in its box, over its parent, inside its box and its parent's",
     [](Scene& s) {
       s.Text(s.Box(s.window, {0, 0, 5, 3}, 'r'), {1, 0, 3, 2}, "x", 'y', kTiny);
       s.Text(s.Box(s.window, {5, 2, 3, 2}, 'g'), {-1, 0, 5, 1}, "##", 'y', kTiny);
     },
     {"ryrrr...",
      "rryrr...",
      "rrrrrygy",
      ".....ggg",
      "........"}},
    // The game's plate: a dark-grey box of the plate's size holding a label as
    // tall as the game makes it, in the plate's font. Of the five pixels
    // left over, two go left and three right.
    {"the plate's text stands centred on the plate",
     [](Scene& s) {
       s.window.SetBackColor(ColorOf('b'));
       Surface& plate = s.Box(s.window, {1, 1, art::kPlateWidthPx, art::kPlateHeightPx}, '.');
       s.Text(plate, {0, 0, art::kPlateWidthPx, 17}, "Start!", 'w', art::PlateFont());
     },
     {"bbbbbbbbbbbbbbbbbbbbbbbbbbbb",
      "b..........................b",
      "b..........................b",
      "b...ww..w...........w..w...b",
      "b..w...www..ww.w.w.www.w...b",
      "b...w...w..w.w.ww...w..w...b",
      "b....w..w..w.w.w....w......b",
      "b..ww....w..ww.w.....w.w...b",
      "b..........................b",
      "b..........................b",
      "b..........................b",
      "bbbbbbbbbbbbbbbbbbbbbbbbbbbb"}},
};

TEST(Compositor, TheFrameShowsWhatLiesInTheWindow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Scene scene(static_cast<int>(c.shows[0].size()), static_cast<int>(c.shows.size()));
    c.build(scene);
    const Image before = scene.window.Image();

    const Image frame = ComposeFrame(scene.window);

    std::string want;
    for (const std::string& row : c.shows) want += "\n  " + row;
    EXPECT_EQ(Picture(frame), want);
    // The game reads the window's own image back; composing must not touch it.
    EXPECT_EQ(scene.window.Image(), before) << "the window's image changed";
  }
}

// The window composes a frame at every tick from the layers that stood still
// and the ones that changed; after any change whatever, the frame must be the
// one a whole compose makes.
TEST(Compositor, EachFrameOfAWindowShowsWhatAWholeComposeShows) {
  Scene s(8, 6);
  Surface& maze = s.Box(s.window, {0, 0, 8, 6}, 'g');
  Scene::Shape(maze, {{0, 0, 8, 1}, {0, 5, 8, 1}, {0, 0, 1, 6}, {3, 2, 2, 2}});
  Label& sign = s.Text(s.window, {4, 4, 4, 2}, "x", 'b', kTiny);
  Surface& figure = s.Box(s.window, {1, 1, 2, 2}, 'y');
  Surface& canvas = s.Box(s.window, {0, 0, 8, 6}, 'r');
  Scene::Shape(canvas, {{6, 3, 1, 1}});
  Surface& plate = s.Box(s.window, {2, 1, 5, 3}, '.');
  Label& text = s.Text(plate, {0, 0, 5, 2}, "x", 'w', kTiny);
  std::unique_ptr<Surface> extra;

  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"nothing changed", [] {}},
      {"the plate is hidden", [&] { plate.SetVisible(false); }},
      {"the figure moves", [&] { figure.Move(2 * kTwips, 1 * kTwips); }},
      {"the figure moves again", [&] { figure.Move(2 * kTwips, 2 * kTwips); }},
      {"a dot is drawn on the window under the maze as the figure moves", [&] {
         s.window.PSet(1 * kTwips, 3 * kTwips, ColorOf('w'));
         figure.Move(1 * kTwips, 1 * kTwips);
       }},
      {"the figure moves after the dot", [&] { figure.Move(1 * kTwips, 2 * kTwips); }},
      // The window's own pixels change in places, under layers that stand.
      {"the dot is eaten: a box of the window's colour, part under the maze", [&] {
         s.window.LineBoxFilled(0, 2 * kTwips, 2 * kTwips, 2 * kTwips, ColorOf('.'));
         figure.Move(2 * kTwips, 1 * kTwips);
       }},
      {"the window is drawn into in two places between frames", [&] {
         s.window.PSet(7 * kTwips, 0, ColorOf('w'));
         s.window.LineBoxFilled(3 * kTwips, 2 * kTwips, 3 * kTwips, 1 * kTwips, ColorOf('b'));
       }},
      {"a picture is painted on the window as the figure moves", [&] {
         const std::vector<Long> colours(3 * 2, ColorOf('y'));
         s.window.PaintPicture(core::Picture(3, 2, colours.data()), 5 * kTwips, 3 * kTwips);
         figure.Move(1 * kTwips, 1 * kTwips);
       }},
      {"the window is drawn into with the maze changing in the same frame", [&] {
         s.window.PSet(6 * kTwips, 4 * kTwips, ColorOf('r'));
         maze.PSet(0, 0, ColorOf('y'));
       }},
      {"the canvas is reshaped", [&] { Scene::Shape(canvas, {{5, 1, 2, 1}}); }},
      {"the figure moves again", [&] { figure.Move(2 * kTwips, 1 * kTwips); }},
      // A layer under the one that moves changes in the same frame.
      {"the sign under the figure changes its caption as the figure moves", [&] {
         sign.SetCaption("#");
         figure.Move(2 * kTwips, 2 * kTwips);
       }},
      {"the sign is hidden as the figure moves", [&] {
         sign.SetVisible(false);
         figure.Move(1 * kTwips, 2 * kTwips);
       }},
      {"the maze is drawn into as the figure moves", [&] {
         maze.PSet(3 * kTwips, 2 * kTwips, ColorOf('b'));
         figure.Move(2 * kTwips, 1 * kTwips);
       }},
      {"the maze is reshaped", [&] { Scene::Shape(maze, {{0, 0, 8, 2}}); }},
      {"the maze is hidden", [&] { maze.SetVisible(false); }},
      {"the maze is shown", [&] { maze.SetVisible(true); }},
      {"the figure is cleared to a new colour", [&] { figure.SetBackColor(ColorOf('b')); }},
      {"the plate is shown", [&] { plate.SetVisible(true); }},
      {"the plate's caption changes", [&] { text.SetCaption("#"); }},
      {"the plate's text is hidden", [&] { text.SetVisible(false); }},
      {"the plate's text is shown in another colour", [&] {
         text.SetVisible(true);
         text.SetForeColor(ColorOf('r'));
       }},
      {"a box is made under nothing, on top", [&] { extra = std::make_unique<Surface>(&s.window, "Extra"); }},
      {"the new box is placed", [&] {
         extra->Move(0, 0, 3 * kTwips, 2 * kTwips);
         extra->SetBackColor(ColorOf('y'));
       }},
      {"the maze grows", [&] { maze.SetWidth(9 * kTwips); }},
      {"the new box goes away", [&] { extra.reset(); }},
      {"the window is cleared", [&] { s.window.Cls(); }},
      {"the window is drawn into and the figure moves", [&] {
         s.window.PSet(7 * kTwips, 4 * kTwips, ColorOf('b'));
         figure.Move(4 * kTwips, 3 * kTwips);
       }},
  };
  FrameComposer composer;
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    step();
    EXPECT_EQ(Picture(composer.Compose(s.window)), Picture(ComposeFrame(s.window)));
  }
}

}  // namespace
