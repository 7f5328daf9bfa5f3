// The running program itself.
#pragma once

#include <string>

namespace platform {

// The running executable's full path, read whole; empty if it cannot be read.
std::string ExecutablePath();

} // namespace platform
