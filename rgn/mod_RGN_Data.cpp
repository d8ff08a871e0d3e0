#include "rgn/mod_RGN_Data.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "art/pictures.h"
#include "core/runtime.h"
#include "rgn/mod_RGN_UserFunction.h"

RGN_DataBlock RGN_Data[RGN_DataSlots] = {};
RGN_UserDataBlock RGN_UserData[RGN_UserDataSlots] = {};
core::Integer RGN_DataLoaded = 0;

namespace {

struct Run {
  int x0 = 0;
  int x1 = 0;  // exclusive
};
struct RowRuns {
  std::array<Run, art::kMazeSide> runs{};
  int count = 0;

  constexpr bool operator==(const RowRuns& o) const {
    if (count != o.count) return false;
    for (int i = 0; i < count; ++i) {
      if (runs[i].x0 != o.runs[i].x0 || runs[i].x1 != o.runs[i].x1) return false;
    }
    return true;
  }
};

constexpr RowRuns OpaqueRuns(const art::PictureBits& p, int y) {
  RowRuns row;
  for (int x = 0; x < p.width;) {
    if (p.At(x, y) == art::kBlack) {
      ++x;
      continue;
    }
    const int x0 = x;
    while (x < p.width && p.At(x, y) != art::kBlack) ++x;
    row.runs[row.count++] = {x0, x};
  }
  return row;
}

// Rows with the same runs as the row above share one band; an empty row ends
// the band. Each band's runs become rectangles, bands top to bottom, runs left
// to right: the y-x banded form region creation expects.
constexpr RGN_DataBlock Outline(const art::PictureBits& p) {
  RGN_DataBlock block{};
  block.rdh.dwSize = sizeof(core::RGNDATAHEADER);
  block.rdh.iType = core::RDH_RECTANGLES;
  int n = 0;
  RowRuns band;
  int bandTop = -1;
  auto close = [&](int bottom) {
    if (bandTop < 0) return;
    for (int i = 0; i < band.count; ++i) block.rects[n++] = {band.runs[i].x0, bandTop, band.runs[i].x1, bottom};
    bandTop = -1;
  };
  for (int y = 0; y < p.height; ++y) {
    const RowRuns row = OpaqueRuns(p, y);
    if (bandTop >= 0 && row == band) continue;
    close(y);
    if (row.count > 0) {
      band = row;
      bandTop = y;
    }
  }
  close(p.height);

  block.rdh.nCount = static_cast<std::uint32_t>(n);
  block.rdh.nRgnSize = static_cast<std::uint32_t>(n * sizeof(core::RECT));
  if (n > 0) {
    core::RECT bound = block.rects[0];
    for (int i = 1; i < n; ++i) {
      bound.left = std::min(bound.left, block.rects[i].left);
      bound.top = std::min(bound.top, block.rects[i].top);
      bound.right = std::max(bound.right, block.rects[i].right);
      bound.bottom = std::max(bound.bottom, block.rects[i].bottom);
    }
    block.rdh.rcBound = bound;
  }
  return block;
}

constexpr std::array<RGN_DataBlock, art::kPictureCount> OutlineAll() {
  std::array<RGN_DataBlock, art::kPictureCount> all{};
  for (int i = 0; i < art::kPictureCount; ++i) all[static_cast<std::size_t>(i)] = Outline(art::PictureData(i));
  return all;
}

// Worked out by the compiler: a picture edited in art/ changes its outline here.
constexpr std::array<RGN_DataBlock, art::kPictureCount> kOutlines = OutlineAll();

constexpr core::XFORM kIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The block for an index, with the room it has; null when the index lies in
// neither table.
const core::RGNDATAHEADER* FindBlock(Long index, std::size_t* room) {
  if (index >= RGN_UserDataBase) {
    const Long entry = index - RGN_UserDataBase;
    if (entry >= RGN_UserDataSlots) return nullptr;
    *room = sizeof(RGN_UserDataBlock);
    return &RGN_UserData[entry].rdh;
  }
  if (index < 0 || index >= RGN_DataSlots) return nullptr;
  *room = sizeof(RGN_DataBlock);
  return &RGN_Data[index].rdh;
}

}  // namespace

void RGN_LoadAllData() {
  for (int i = 0; i < art::kPictureCount; ++i) {
    const RGN_DataBlock& from = kOutlines[static_cast<std::size_t>(i)];
    RGN_Data[i].rdh = from.rdh;
    std::copy_n(from.rects, from.rdh.nCount, RGN_Data[i].rects);
  }
}

core::HRGN RGN_CreateRegion(Long index, Single x, Single y) {
  std::size_t room = 0;
  const core::RGNDATAHEADER* block = FindBlock(index, &room);
  core::HRGN rgn = 0;
  if (block != nullptr) {
    // The block's own sizes say how much to read; never more than it holds.
    const std::uint64_t bytes = std::uint64_t{block->dwSize} + block->nRgnSize;
    if (bytes <= room) rgn = core::ExtCreateRegion(&kIdentity, static_cast<std::uint32_t>(bytes), block);
  }
  if (rgn == 0) {
    core::MsgBox("It failed in reading of region data.");
    core::End(core::kFatalExitCode);
  }
  if (x != 0 || y != 0) core::OffsetRgn(rgn, TwipsToPixelsX(x), TwipsToPixelsY(y));
  return rgn;
}
