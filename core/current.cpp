#include "core/current.h"

namespace core {
namespace {

host::Host*& Current() {
  static host::Host* current = nullptr;
  return current;
}

}  // namespace

host::Host& Host() { return *Current(); }
void SetCurrentHost(host::Host& host) { Current() = &host; }

}  // namespace core
