// The file of a dictionary's definitions, read by offset and size: plain, or
// gzip-compressed. A compressed file with a table of chunks compressed each
// on its own is read chunk by chunk where asked; one without is unpacked
// once, from its start as far as the reads go, into a private scratch file.
// Offsets and sizes come from the dictionary's own index and are checked
// against what the file holds; nothing unpacks to more than its chunk or
// than a dictionary can hold.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DefinitionFile {
public:
    // What one thread keeps between its reads (a chunk unpacked).
    class Cursor {
    public:
        virtual ~Cursor() = default;
        // The last Read failed for bytes beyond what the file holds: a bad
        // offset or size of one record (or a truncated file), no damage of
        // the file itself.
        bool beyondEnd = false;
    };

    virtual ~DefinitionFile() = default;
    virtual std::unique_ptr<Cursor> NewCursor() const { return std::make_unique<Cursor>(); }
    // size bytes at offset; false, with the message in error, for bytes
    // beyond the end (a bad offset or a truncated file) or damaged data.
    // Threads may read at once, each with a cursor of its own.
    virtual bool Read(std::uint64_t offset, std::uint32_t size, std::string& out, std::string& error,
                      Cursor& cursor) = 0;
};

// The unpacked copies ("$TMPDIR/sendaki-unpacked.*", as large as the
// definitions read, up to 4 GiB) that killed runs of the user's left.
void RemoveLeftUnpackedCopies();

// Null, with the message in error, when the file cannot be read.
std::unique_ptr<DefinitionFile> OpenDefinitionFile(const std::string& path, std::string& error);

// Unpacked bytes beyond this are refused: more than a dictionary holds.
inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 0xFFFFFFFFull;
