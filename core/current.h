#pragma once
// The one host the run time runs on (core::UseHost in runtime.h sets it).
#include "host/host.h"

namespace core {

host::Host& Host();
void SetCurrentHost(host::Host& host);

}  // namespace core
