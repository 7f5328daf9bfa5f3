// What tells that a file changed without reading it. A save that replaces
// the file (a new file renamed over it) gives another inode; a change in
// place, another size or modification time.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct FileStamp {
    bool exists = false; // false: the path could not be looked at
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // since the epoch
    std::int64_t changedNs = 0;  // the inode's change time

    bool operator==(const FileStamp&) const = default;
};

// The stamp of what path names now, following links as an open would.
FileStamp StampOf(const std::string& path);

} // namespace platform
