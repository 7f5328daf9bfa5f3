/*
 * Gives reads by offset and size into a definitions file, whether it is plain or gzip-compressed,
 * the offsets counting unpacked bytes. Opening looks at the first two bytes and the gzip header
 * and picks one of three readers: plain reads, single chunks unpacked on demand, or a scratch copy
 * unpacked as far as the reads have reached. Threads share the reader, while the plain and chunked
 * kinds keep their buffers in a cursor for each thread; the scratch copy grows under a mutex
 * instead. A failed read fills the error text, and a range outside the data also marks the cursor.
 */
#include "converter/import/definitions.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <vector>
#include <zlib.h>

#include "converter/import/entrywriter.h"
#include "converter/textscan.h"
#include "platform/file.h"

namespace {

// As the index gives them: an end past 64 bits is no number to show.
std::string Range(std::uint64_t offset, std::uint32_t size)
{
    if (offset > std::numeric_limits<std::uint64_t>::max() - size)
        return "the " + std::to_string(size) + " bytes at offset " + std::to_string(offset);
    return "bytes " + std::to_string(offset) + " to " + std::to_string(offset + size);
}

std::string Beyond(DefinitionFile::Cursor& cursor, const std::string& path, std::uint64_t offset, std::uint32_t size,
                   std::uint64_t length)
{
    // Read clears this flag at its start and only this function sets it here, so it tells a range
    // outside the data from a failed read or damaged data.
    cursor.beyondEnd = true;
    return CannotImport(path, Range(offset, size) + " lie beyond its end (" + std::to_string(length) +
                                  " bytes): a bad offset, or the file is truncated");
}

std::string Damaged(const std::string& path, const std::string& what)
{
    return CannotImport(path, "damaged compressed data (" + what + ")");
}

std::string ReadFailure(const platform::File& file)
{
    return "Cannot read - " + file.GetPath() + ": " + file.GetErrorText();
}

// Bytes at a position of a file that threads read at once.
bool ReadShared(const platform::File& file, std::uint64_t offset, void* to, std::uint32_t size, std::string& error)
{
    std::string reason;
    if (file.ReadAt(offset, to, size, reason))
        return true;
    error = "Cannot read - " + file.GetPath() + ": " + reason;
    return false;
}

// Bytes at a position of an open file, exactly or false.
bool ReadAt(platform::File& file, std::uint64_t offset, void* to, std::uint32_t size)
{
    // This moves the file's own position, so it serves only while the file is being opened, before
    // threads share it; they go through ReadShared, which passes the offset along with the read.
    return file.Seek(offset) && file.Read(to, size) == size && !file.HasFailed();
}

class PlainFile : public DefinitionFile {
public:
    static constexpr std::uint32_t READ_AHEAD = 128 * 1024;
    static constexpr std::uint64_t SEQUENTIAL_GAP = 4096;

    bool Open(const std::string& path, std::string& error)
    {
        if (!m_file.OpenRegular(path)) {
            error = "Cannot open - " + path + ": " + m_file.GetErrorText();
            return false;
        }
        m_length = m_file.GetLength();
        return true;
    }

    // The file opened again for each thread (threads that read one open
    // file at once wait for each other in the system), and what it read
    // ahead: definitions read in the order they lie come from one read.
    class FileCursor : public Cursor {
    public:
        platform::File file;
        bool opened = false;
        std::string ahead;
        // aheadAt is the file offset of the first byte in ahead; lastEnd is where the last range
        // asked for ended. Both start at 0, so a first read near the start of the file counts as
        // sequential.
        std::uint64_t aheadAt = 0, lastEnd = 0;
    };
    std::unique_ptr<Cursor> NewCursor() const override { return std::make_unique<FileCursor>(); }

    bool Read(std::uint64_t offset, std::uint32_t size, std::string& out, std::string& error, Cursor& cursor) override
    {
        cursor.beyondEnd = false;
        // The size is compared with what is left after offset, since offset + size could wrap past
        // 64 bits. Once this test has passed, the sums below cannot exceed m_length.
        if (offset > m_length || size > m_length - offset) {
            error = Beyond(cursor, m_file.GetPath(), offset, size, m_length);
            return false;
        }
        auto& own = static_cast<FileCursor&>(cursor);
        if (!own.opened) {
            // Set before the attempt, so a failed open is not tried again at every read; the
            // cursor then keeps reading through the shared m_file.
            own.opened = true;
            own.file.OpenRegular(m_file.GetPath());
        }
        const platform::File& file = own.file.IsOpen() ? own.file : m_file;
        // Small gaps forward still count as in order, steps back do not: after a range ending at
        // 1000, offsets 1000 to 5096 are sequential, 999 and 5097 are not.
        const bool sequential = offset >= own.lastEnd && offset - own.lastEnd <= SEQUENTIAL_GAP;
        own.lastEnd = offset + size;
        if (offset >= own.aheadAt && offset + size <= own.aheadAt + own.ahead.size()) {
            out.assign(own.ahead, static_cast<std::size_t>(offset - own.aheadAt), size);
            return true;
        }
        // A jump or a large range is read straight into out and leaves ahead as it was, so later
        // reads that fall within it still find their bytes.
        if (!sequential || size >= READ_AHEAD) {
            out.resize(size);
            return ReadShared(file, offset, out.data(), size, error);
        }
        // The buffer covers the whole range asked for, because size is below READ_AHEAD and the
        // range ends within the file. Near the end it shrinks: at offset 150000 of 200000 bytes it
        // takes 50000.
        own.ahead.resize(static_cast<std::size_t>(std::min<std::uint64_t>(READ_AHEAD, m_length - offset)));
        own.aheadAt = offset;
        if (!ReadShared(file, offset, own.ahead.data(), static_cast<std::uint32_t>(own.ahead.size()), error)) {
            // aheadAt already names the new offset, so bytes left here by a failed read would be
            // handed out as good by the next read in that range.
            own.ahead.clear();
            return false;
        }
        out.assign(own.ahead, 0, size);
        return true;
    }

private:
    platform::File m_file;
    std::uint64_t m_length = 0;
};

std::uint16_t Le16(const unsigned char* p)
{
    // Low byte first, as gzip stores its numbers: 0x34 0x12 gives 0x1234.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The parts of a gzip header that say where the data starts and whether
// it is chunked.
struct GzipHeader {
    std::uint64_t dataStart = 0;
    std::uint32_t chunkLength = 0;          // 0: not chunked
    std::vector<std::uint16_t> chunkSizes; // compressed sizes, in order
};

// A file name or comment in the header longer than this is no header.
constexpr std::uint64_t MAX_HEADER_TEXT = 64 * 1024;

bool ReadGzipHeader(platform::File& file, GzipHeader& header, std::string& error)
{
    const std::string& path = file.GetPath();
    unsigned char fixed[10];
    // The two gzip magic bytes, then the compression method, where 8 is deflate.
    if (!ReadAt(file, 0, fixed, sizeof fixed) || fixed[0] != 0x1F || fixed[1] != 0x8B || fixed[2] != 8) {
        error = Damaged(path, "no gzip header");
        return false;
    }
    const unsigned flags = fixed[3];
    std::uint64_t at = sizeof fixed;
    if (flags & 0x04) { // extra field: subfields, the chunk table among them
        unsigned char lengthBytes[2];
        if (!ReadAt(file, at, lengthBytes, 2)) {
            error = Damaged(path, "truncated header");
            return false;
        }
        const std::uint16_t extraLength = Le16(lengthBytes);
        std::vector<unsigned char> extra(extraLength);
        if (!ReadAt(file, at + 2, extra.data(), extraLength)) {
            error = Damaged(path, "truncated header");
            return false;
        }
        // The 2 is the length field itself, which extraLength does not count.
        at += 2u + extraLength;
        // Each subfield is two identifying bytes, a two-byte length and that many bytes of data.
        // Fewer than four bytes left over at the end are ignored.
        for (std::size_t p = 0; p + 4 <= extra.size();) {
            const std::uint16_t length = Le16(&extra[p + 2]);
            if (p + 4 + length > extra.size()) {
                error = Damaged(path, "bad extra field");
                return false;
            }
            const unsigned char* field = &extra[p + 4];
            if (extra[p] == 'R' && extra[p + 1] == 'A' && length >= 6) {
                const std::uint16_t count = Le16(field + 4);
                // The table starts with a version, the unpacked length of a chunk and the number
                // of chunks, followed by two bytes for each compressed size, so 3 chunks need 12
                // bytes. A chunk length of zero must be refused here because ChunkedFile::Read
                // divides by it.
                if (Le16(field) != 1 || Le16(field + 2) == 0 || length < 6u + 2u * count) {
                    error = Damaged(path, "bad chunk table");
                    return false;
                }
                header.chunkLength = Le16(field + 2);
                for (std::uint16_t i = 0; i < count; ++i)
                    header.chunkSizes.push_back(Le16(field + 6 + 2 * i));
            }
            p += 4u + length;
        }
    }
    // A file name and a comment end with a zero byte; a header checksum.
    for (const unsigned flag : {0x08u, 0x10u}) {
        if (!(flags & flag))
            continue;
        const std::uint64_t start = at;
        // c starts nonzero to enter the loop, and at still advances after the zero byte is read,
        // so it ends on the first byte behind the text. The name is taken before the comment, the
        // order in which the header stores them.
        for (unsigned char c = 1; c != 0; ++at) {
            if (at - start > MAX_HEADER_TEXT || !ReadAt(file, at, &c, 1)) {
                error = Damaged(path, "truncated header");
                return false;
            }
        }
    }
    // The two checksum bytes are stepped over without being read.
    if (flags & 0x02)
        at += 2;
    header.dataStart = at;
    return true;
}

class Inflater {
public:
    explicit Inflater(int windowBits)
    {
        m_ok = inflateInit2(&m_stream, windowBits) == Z_OK;
    }
    ~Inflater()
    {
        // Only a stream that was set up may be ended. Copying is deleted because two copies would
        // end the same zlib state.
        if (m_ok)
            inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool Ok() const { return m_ok; }
    z_stream& Stream() { return m_stream; }

private:
    // Zeroed before inflateInit2 reads it: null allocator fields make zlib use its own.
    z_stream m_stream{};
    bool m_ok = false;
};

// Chunks compressed each on its own (the compressor flushed fully after
// each): any chunk unpacks without those before it.
class ChunkedFile : public DefinitionFile {
public:
    ChunkedFile(platform::File& file, GzipHeader header) : m_file(file), m_header(std::move(header))
    {
        // The table gives sizes only, so the starts are their running sum: data at 100 with sizes
        // 40 and 50 gives starts 100 and 140 and an end of 190.
        std::uint64_t at = m_header.dataStart;
        for (const std::uint16_t size : m_header.chunkSizes) {
            m_chunkStarts.push_back(at);
            at += size;
        }
        m_dataEnd = at;
    }

    bool Check(std::string& error)
    {
        // Bytes behind the last chunk, such as the gzip trailer, are allowed.
        if (m_dataEnd > m_file.GetLength()) {
            error = CannotImport(m_file.GetPath(), "its chunks run beyond its end: the file is truncated");
            return false;
        }
        return true;
    }

    // The last chunk unpacked, and the inflater, of one thread.
    class ChunkCursor : public Cursor {
    public:
        // Negative window bits mean raw deflate data: a chunk begins inside the gzip member and
        // has no header of its own.
        Inflater inflater{-MAX_WBITS};
        std::string packed, chunk;
        std::size_t number = SIZE_MAX;
    };
    std::unique_ptr<Cursor> NewCursor() const override { return std::make_unique<ChunkCursor>(); }

    bool Read(std::uint64_t offset, std::uint32_t size, std::string& out, std::string& error, Cursor& cursor) override
    {
        cursor.beyondEnd = false;
        auto& at = static_cast<ChunkCursor&>(cursor);
        // This is an upper bound, as the last chunk may be short: three chunks of 1000 give 3000
        // even when the last holds only 400. The test inside the loop finds the real end, 2400.
        const std::uint64_t length = std::uint64_t{m_header.chunkLength} * m_chunkStarts.size();
        if (offset > length || size > length - offset) {
            error = Beyond(cursor, m_file.GetPath(), offset, size, length);
            return false;
        }
        out.clear();
        // Each round appends what one chunk can give, append stopping at the chunk's end. With
        // chunks of 1000, offset 1900 and size 300 take 100 bytes from chunk 1 and then 200 from
        // chunk 2.
        while (out.size() < size) {
            const std::uint64_t position = offset + out.size();
            const std::size_t chunk = static_cast<std::size_t>(position / m_header.chunkLength);
            if (!Unpack(chunk, at, error))
                return false;
            const std::size_t from = static_cast<std::size_t>(position % m_header.chunkLength);
            // Without this test a position exactly at the end of a short chunk would append
            // nothing and the loop would never finish.
            if (from >= at.chunk.size()) {
                // Only the last chunk may be short.
                error = Beyond(cursor, m_file.GetPath(), offset, size, chunk * std::uint64_t{m_header.chunkLength} + at.chunk.size());
                return false;
            }
            out.append(at.chunk, from, size - out.size());
        }
        return true;
    }

private:
    bool Unpack(std::size_t chunk, ChunkCursor& at, std::string& error) const
    {
        // Neighbouring definitions often share a chunk, which is then unpacked once for this
        // cursor.
        if (chunk == at.number)
            return true;
        if (!at.inflater.Ok()) {
            error = NO_ROOM_FOR_WORDS;
            return false;
        }
        // Forgotten before the buffers are overwritten, so that a failure below cannot leave the
        // old number standing for other bytes.
        at.number = SIZE_MAX;
        const std::uint16_t packedSize = m_header.chunkSizes[chunk];
        at.packed.resize(packedSize);
        if (!ReadShared(m_file, m_chunkStarts[chunk], at.packed.data(), packedSize, error))
            return false;
        // One byte of room more than a chunk holds shows a chunk that
        // unpacks to more: damaged, or made to fill the memory.
        at.chunk.resize(m_header.chunkLength + 1u);
        z_stream& z = at.inflater.Stream();
        // Drops the state of the chunk unpacked before, which may be any chunk of the file or one
        // that failed halfway.
        inflateReset(&z);
        z.next_in = reinterpret_cast<Bytef*>(at.packed.data());
        z.avail_in = packedSize;
        z.next_out = reinterpret_cast<Bytef*>(at.chunk.data());
        z.avail_out = static_cast<uInt>(at.chunk.size());
        const int result = inflate(&z, Z_SYNC_FLUSH);
        if (result == Z_MEM_ERROR)
            throw std::bad_alloc();
        const std::size_t got = at.chunk.size() - z.avail_out;
        const bool last = chunk + 1 == m_chunkStarts.size();
        // A chunk normally stops with Z_OK, having no end mark of its own. Z_BUF_ERROR only says
        // that no further progress was possible, so the number of bytes got decides whether the
        // chunk is good.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || got > m_header.chunkLength) {
            error = Damaged(m_file.GetPath(), "chunk " + std::to_string(chunk + 1));
            return false;
        }
        // Read finds a chunk by dividing the position by chunkLength, so one short chunk in the
        // middle would shift everything behind it.
        if (!last && got < m_header.chunkLength) {
            error = Damaged(m_file.GetPath(), "chunk " + std::to_string(chunk + 1) + " is short");
            return false;
        }
        at.chunk.resize(got);
        at.number = chunk;
        return true;
    }

    platform::File& m_file;
    GzipHeader m_header;
    std::vector<std::uint64_t> m_chunkStarts;
    std::uint64_t m_dataEnd = 0;
};

std::string UnpackedStem()
{
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/sendaki-unpacked";
}

// A plain gzip file (members one after another): unpacked from its start
// into a scratch file as far as the reads need, then read there.
class UnpackedFile : public DefinitionFile {
public:
    // Adding 16 to the window bits makes zlib expect the gzip header and trailer, and so check
    // each member's checksum.
    explicit UnpackedFile(platform::File& file) : m_file(file), m_inflater(MAX_WBITS + 16) {}

    bool Read(std::uint64_t offset, std::uint32_t size, std::string& out, std::string& error, Cursor& cursor) override
    {
        cursor.beyondEnd = false;
        {
            // One thread unpacks at a time; the bytes unpacked are read by all.
            std::lock_guard<std::mutex> lock(m_unpacking);
            // Refuses a hopeless offset before anything is unpacked for it, and keeps offset +
            // size below from wrapping.
            if (offset > MAX_UNPACKED_BYTES || size > MAX_UNPACKED_BYTES - offset) {
                error = Beyond(cursor, m_file.GetPath(), offset, size, m_unpacked);
                return false;
            }
            if (offset + size > m_unpacked && !UnpackTo(offset + size, error))
                return false;
            // UnpackTo also succeeds when the data ends before the place asked for, so the range
            // is tested again.
            if (offset + size > m_unpacked) {
                error = Beyond(cursor, m_file.GetPath(), offset, size, m_unpacked);
                return false;
            }
        }
        // The lock is no longer needed here: bytes below m_unpacked are flushed and not written
        // again, and m_reader was opened before they were counted.
        out.resize(size);
        return ReadShared(m_reader, offset, out.data(), size, error);
    }

private:
    // The caller holds m_unpacking. The inflater, its unread input and the member flags carry over
    // between calls, so each call goes on where the last one stopped. Output comes in pieces of up
    // to 256 KiB, so it may pass end, which serves later reads.
    bool UnpackTo(std::uint64_t end, std::string& error)
    {
        if (!m_inflater.Ok()) {
            error = NO_ROOM_FOR_WORDS;
            return false;
        }
        if (!m_scratch.IsOpen()) {
            if (!m_scratch.CreateScratch(UnpackedStem()) || !m_reader.OpenRegular(m_scratch.GetBytesPath())) {
                error = "Cannot write - " + m_scratch.GetPath() + ": " + m_scratch.GetErrorText();
                return false;
            }
            // Reading the header moved the position, and the inflater has to see the file from its
            // first byte.
            m_file.Seek(0);
            m_file.SetReadBuffer(256 * 1024);
        }
        z_stream& z = m_inflater.Stream();
        std::vector<char> out(256 * 1024);
        while (m_unpacked < end && !m_ended) {
            if (z.avail_in == 0) {
                // m_in is a member because next_in keeps pointing into it after the call returns.
                m_in.resize(64 * 1024);
                const std::uint32_t got = m_file.Read(m_in.data(), static_cast<std::uint32_t>(m_in.size()));
                if (m_file.HasFailed()) {
                    error = ReadFailure(m_file);
                    return false;
                }
                if (got == 0) {
                    // The file may end only between members; an end inside one means that data is
                    // lacking.
                    if (!m_memberEnded) {
                        error = CannotImport(m_file.GetPath(), "the compressed data ends early: the file is truncated");
                        return false;
                    }
                    m_ended = true;
                    break;
                }
                z.next_in = reinterpret_cast<Bytef*>(m_in.data());
                z.avail_in = got;
            }
            // The reset waits until there is more input, so a file that ends right after a member
            // still has m_memberEnded set and is not taken for truncated.
            if (m_memberEnded) {
                inflateReset(&z); // the next member
                m_memberEnded = false;
            }
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&z, Z_NO_FLUSH);
            if (result == Z_MEM_ERROR)
                throw std::bad_alloc();
            // Z_BUF_ERROR with no input left only asks for more, which the next round reads; any
            // other failure to progress is damage.
            if (result != Z_OK && result != Z_STREAM_END && !(result == Z_BUF_ERROR && z.avail_in == 0)) {
                error = Damaged(m_file.GetPath(), z.msg ? z.msg : "inflate failed");
                return false;
            }
            m_memberEnded = result == Z_STREAM_END;
            const std::size_t got = out.size() - z.avail_out;
            // Tested before writing, so the scratch file stays within the limit and m_unpacked
            // counts only bytes written.
            if (m_unpacked + got > MAX_UNPACKED_BYTES) {
                error = CannotImport(m_file.GetPath(), "unpacks to more than a dictionary can hold (4 GiB)");
                return false;
            }
            if (!m_scratch.Write(out.data(), got)) {
                error = "Cannot write - " + m_scratch.GetPath() + ": " + m_scratch.GetErrorText();
                return false;
            }
            m_unpacked += got;
        }
        // m_reader has the scratch file open separately and sees only what has left the write
        // buffer of m_scratch.
        if (!m_scratch.Flush()) {
            error = "Cannot write - " + m_scratch.GetPath() + ": " + m_scratch.GetErrorText();
            return false;
        }
        return true;
    }

    platform::File& m_file;
    std::mutex m_unpacking;
    Inflater m_inflater;
    platform::File m_scratch, m_reader;
    std::vector<char> m_in;
    std::uint64_t m_unpacked = 0;
    bool m_memberEnded = false, m_ended = false;
};

// The compressed kinds own the file they read.
template <typename T>
class Owning : public T {
public:
    // The base is built first, from a reference to the file; moving the pointer afterwards does
    // not move the file, so the reference holds. At the end m_file goes before the base, so the
    // destructor of T must not touch the file.
    template <typename... Args>
    explicit Owning(std::unique_ptr<platform::File> file, Args&&... args)
        : T(*file, std::forward<Args>(args)...), m_file(std::move(file))
    {
    }

private:
    std::unique_ptr<platform::File> m_file;
};

} // namespace

void RemoveLeftUnpackedCopies()
{
    // The stem is the one UnpackTo creates its copies under, and it depends on TMPDIR at the time
    // of the call.
    platform::File::RemoveLeftScratch(UnpackedStem());
}

std::unique_ptr<DefinitionFile> OpenDefinitionFile(const std::string& path, std::string& error)
{
    auto file = std::make_unique<platform::File>();
    if (!file->OpenRegular(path)) {
        error = "Cannot open - " + path + ": " + file->GetErrorText();
        return nullptr;
    }
    unsigned char magic[2] = {};
    // A file shorter than two bytes fails the read and counts as plain.
    const bool gzip = ReadAt(*file, 0, magic, 2) && magic[0] == 0x1F && magic[1] == 0x8B;
    if (!gzip) {
        auto plain = std::make_unique<PlainFile>();
        if (!plain->Open(path, error))
            return nullptr;
        return plain;
    }
    GzipHeader header;
    if (!ReadGzipHeader(*file, header, error))
        return nullptr;
    // Without a chunk table, or with one that lists no chunks, nothing tells where to start in the
    // middle, so the data is unpacked from its start.
    if (header.chunkLength == 0 || header.chunkSizes.empty())
        return std::make_unique<Owning<UnpackedFile>>(std::move(file));
    auto chunked = std::make_unique<Owning<ChunkedFile>>(std::move(file), std::move(header));
    // Checked before the reader is handed out, so the reads can rely on every chunk lying within
    // the file's length.
    if (!chunked->Check(error))
        return nullptr;
    return chunked;
}
