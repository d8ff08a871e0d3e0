#pragma once
// What the harness does when it cannot go on: it throws, and the test that
// asked fails with the reason.
#include <stdexcept>
#include <string>

namespace e2e {

[[noreturn]] inline void Fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace e2e
