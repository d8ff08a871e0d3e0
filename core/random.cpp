#include "core/random.h"

namespace core {
namespace {

std::shared_ptr<RandomSource>& RandomSlot() {
  static std::shared_ptr<RandomSource> source = std::make_shared<FixedRandom>();
  return source;
}

}  // namespace

Single FixedRandom::Next() {
  // splitmix64: small, fast, and the same sequence in every run.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  ++draws;
  // 24 bits fill a float's mantissa exactly, so the value is always below 1.
  return static_cast<Single>(z >> 40) * (1.0f / 16777216.0f);
}

void SetRandomSource(std::shared_ptr<RandomSource> source) {
  RandomSlot() = source ? std::move(source) : std::make_shared<FixedRandom>();
}
Single Rnd() { return RandomSlot()->Next(); }

}  // namespace core
