/*
 * Reads the link /proc/self/exe into a buffer that doubles until the path surely fits.
 */
#include "platform/program.h"

#include <unistd.h>
#include <vector>

namespace platform {

std::string ExecutablePath()
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t got = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (got < 0)
            return {};
        // readlink reports no cut: 256 bytes in a buffer of 256 lead to a retry with 512.
        if (static_cast<std::size_t>(got) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(got));
        // Possibly cut: try again with room to spare.
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform
