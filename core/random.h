#pragma once
// The run time's random source.
#include <cstdint>
#include <memory>

#include "core/types.h"

namespace core {

// The uniform source in [0, 1): one fixed generator that starts from the same
// state in every run and is never reseeded.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual Single Next() = 0;
};
class FixedRandom : public RandomSource {
 public:
  Single Next() override;
  std::uint64_t draws = 0;

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};
// Tests draw from sources of their own; null puts the fixed one back.
void SetRandomSource(std::shared_ptr<RandomSource> source);
Single Rnd();

}  // namespace core
