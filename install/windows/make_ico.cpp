// Writes the Windows program's icon file from the game's own pixels: one
// image per size the shell asks for, each a bitmap with a colour table (the
// icon has a handful of colours, so even the largest stays small in the
// program). Runs on the build machine; needs nothing but the standard library
// and the art's pixel data.
//
//   quibbet_make_ico OUTPUT.ico
//
// At 32 and its multiples every pixel is a square block. At 48 blocks of one
// and two pixels alternate, which is still crisp. At 16 each 2 x 2 block takes
// the colour that is rarest in the whole icon: the figures and the dots are a
// few pixels each and must not vanish under the walls and the ground.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "art/icon.h"

namespace {

using Pixels = std::vector<std::uint32_t>;  // 0x00BBGGRR, row by row from the top

constexpr int kSide = art::kIconSide;
constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

Pixels Original() {
  Pixels p;
  for (auto c : art::IconColors()) p.push_back(static_cast<std::uint32_t>(c) & 0x00FFFFFFu);
  return p;
}

Pixels Nearest(const Pixels& src, int size) {
  Pixels out(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      out[static_cast<std::size_t>(y * size + x)] = src[static_cast<std::size_t>(y * kSide / size * kSide + x * kSide / size)];
  return out;
}

Pixels Halved(const Pixels& src) {
  std::map<std::uint32_t, int> count;
  for (std::uint32_t c : src) ++count[c];
  auto rarer = [&](std::uint32_t a, std::uint32_t b) { return count[a] != count[b] ? count[a] < count[b] : a < b; };
  const int half = kSide / 2;
  Pixels out(static_cast<std::size_t>(half * half));
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x) {
      std::uint32_t pick = src[static_cast<std::size_t>(2 * y * kSide + 2 * x)];
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint32_t c = src[static_cast<std::size_t>((2 * y + dy) * kSide + 2 * x + dx)];
          if (rarer(c, pick)) pick = c;
        }
      out[static_cast<std::size_t>(y * half + x)] = pick;
    }
  return out;
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// One icon image as the icon file holds it: a bitmap header with the height
// doubled, the colour table, the colours' bitmap bottom row first, then the
// transparency mask (all opaque: the icon fills its square).
struct Image {
  int size;
  int bits;
  std::string data;
};

Image Encode(const Pixels& pixels, int size) {
  std::vector<std::uint32_t> table;
  for (std::uint32_t c : pixels)
    if (std::find(table.begin(), table.end(), c) == table.end()) table.push_back(c);
  std::sort(table.begin(), table.end());
  const int bits = table.size() <= 16 ? 4 : table.size() <= 256 ? 8 : 32;
  Image image{size, bits, {}};
  std::string& d = image.data;
  const std::uint32_t colourRow = static_cast<std::uint32_t>((size * bits + 31) / 32 * 4);
  const std::uint32_t maskRow = static_cast<std::uint32_t>((size + 31) / 32 * 4);
  Put32(d, 40);
  Put32(d, static_cast<std::uint32_t>(size));
  Put32(d, static_cast<std::uint32_t>(2 * size));
  Put16(d, 1);
  Put16(d, static_cast<unsigned>(bits));
  Put32(d, 0);  // uncompressed
  Put32(d, (colourRow + maskRow) * static_cast<std::uint32_t>(size));
  Put32(d, 0);
  Put32(d, 0);
  Put32(d, bits == 32 ? 0 : static_cast<std::uint32_t>(1u << bits));
  Put32(d, 0);
  auto bgrx = [](std::uint32_t c) {  // 0x00BBGGRR to the table's blue, green, red, 0
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  };
  if (bits != 32) {
    for (std::uint32_t i = 0; i < (1u << bits); ++i) Put32(d, i < table.size() ? bgrx(table[i]) : 0);
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < size; ++x) {
      const std::uint32_t c = pixels[static_cast<std::size_t>(y * size + x)];
      const auto index = static_cast<unsigned>(std::find(table.begin(), table.end(), c) - table.begin());
      if (bits == 32) {
        Put32(row, bgrx(c) | 0xFF000000u);
      } else if (bits == 8) {
        row += static_cast<char>(index);
      } else if (x % 2 == 0) {
        row += static_cast<char>(index << 4);
      } else {
        row.back() = static_cast<char>(row.back() | static_cast<char>(index));
      }
    }
    row.resize(colourRow, '\0');
    d += row;
  }
  d.append(static_cast<std::size_t>(maskRow) * static_cast<std::size_t>(size), '\0');
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
    return 2;
  }
  const Pixels original = Original();
  std::vector<Image> images;
  for (int size : kSizes) images.push_back(Encode(size == kSide / 2 ? Halved(original) : Nearest(original, size), size));

  std::string file;
  Put16(file, 0);
  Put16(file, 1);  // an icon, not a cursor
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Image& image : images) {
    file += static_cast<char>(image.size >= 256 ? 0 : image.size);  // 0 stands for 256
    file += static_cast<char>(image.size >= 256 ? 0 : image.size);
    file += static_cast<char>(image.bits < 8 ? 1 << image.bits : 0);
    file += '\0';
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(image.bits));
    Put32(file, static_cast<std::uint32_t>(image.data.size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(image.data.size());
  }
  for (const Image& image : images) file += image.data;

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
