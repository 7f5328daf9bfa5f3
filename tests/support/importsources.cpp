/*
 * Writes import sources as bytes, without the help of outside tools. Both dictionary writers
 * gather all definitions in one string and note each one's offset and length before appending it;
 * those numbers refer to the uncompressed bytes, so the index is the same for every packing.
 * Packed and DictName take the same Packing, which keeps the file's ending in step with its
 * content.
 */
#include "tests/support/importsources.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <zlib.h>

namespace {

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Low byte first, and higher bits are dropped: 0x1234 becomes 34 12.
void Le16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void Le32(std::string& out, std::uint32_t value)
{
    Le16(out, value & 0xFFFF);
    Le16(out, value >> 16);
}

// High byte first, the order the .idx numbers use: 258 becomes 00 00 01 02.
void Be32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

std::string Packed(const std::string& bytes, Packing packing)
{
    return packing == Packing::Chunked ? ChunkedGzip(bytes) : packing == Packing::Gzip ? PlainGzip(bytes) : bytes;
}

std::string DictName(const std::string& folder, const std::string& title, Packing packing)
{
    return folder + "/" + title + (packing == Packing::None ? ".dict" : ".dict.dz");
}

} // namespace

std::string TabListOf(const std::vector<SourceEntry>& entries)
{
    std::string list;
    for (const auto& [headword, definition] : entries) {
        list += headword + '\t';
        // The backslash is escaped as well, so that a backslash followed by n in a definition
        // stays distinct from a line end.
        for (const char c : definition)
            list += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : c == '\\' ? std::string("\\\\") : std::string(1, c);
        list += '\n';
    }
    return list;
}

std::string ChunkedGzip(const std::string& bytes, std::uint16_t chunkLength)
{
    z_stream z{};
    // Negative window bits give raw deflate data; the gzip header and trailer are put together by
    // hand below, as zlib's own header would lack the size table.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string data;
    std::vector<unsigned> sizes;
    // The second condition lets empty input through once, which gives one chunk and a properly
    // ended stream. 130 bytes in chunks of 64 make chunks of 64, 64 and 2. chunkLength must not be
    // zero, or at would never advance.
    for (std::size_t at = 0; at < bytes.size() || sizes.empty(); at += chunkLength) {
        const std::size_t length = std::min<std::size_t>(chunkLength, bytes.size() - at);
        const bool last = at + length >= bytes.size();
        // The 64 spare bytes leave room for the marker that a flush adds to the chunk's data.
        std::string out(deflateBound(&z, length) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = static_cast<uInt>(length);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        // A full flush ends on a byte boundary and forgets earlier data, so a reader can start
        // inflating at any chunk. Z_FINISH ends the stream in the last one.
        deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
        out.resize(out.size() - z.avail_out);
        sizes.push_back(static_cast<unsigned>(out.size()));
        data += out;
        if (last)
            break;
    }
    deflateEnd(&z);
    // The length counts what follows it: three 2-byte numbers and one size per chunk, so 12 for
    // three chunks. Since the whole field's length is stored in 16 bits, at most 32762 chunks fit.
    std::string extra = "RA";
    Le16(extra, static_cast<unsigned>(6 + 2 * sizes.size()));
    Le16(extra, 1);
    Le16(extra, chunkLength);
    Le16(extra, static_cast<unsigned>(sizes.size()));
    for (const unsigned size : sizes)
        Le16(extra, size);
    // The explicit length is needed because the literal holds zero bytes. The fourth byte, 4, is
    // the gzip flag that announces the extra field.
    std::string file("\x1F\x8B\x08\x04\0\0\0\0\x02\x03", 10);
    Le16(file, static_cast<unsigned>(extra.size()));
    file += extra + data;
    // The gzip trailer describes the uncompressed bytes: their CRC, then their length.
    Le32(file, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))));
    Le32(file, static_cast<std::uint32_t>(bytes.size()));
    return file;
}

std::string PlainGzip(const std::string& bytes)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write the gzip header and trailer itself.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

std::string WriteIfoDictionary(const std::string& folder, const std::string& title,
                               const std::vector<SourceEntry>& entries, const IfoOptions& options)
{
    std::string dict, idx;
    for (const auto& [headword, definition] : entries) {
        // Without a type sequence the field carries its kind letter and a closing zero, and both
        // count in its size: "abc" takes 5 bytes. With a sequence the definition goes in bare.
        const std::string field = options.sameTypeSequence.empty() ? "m" + definition + '\0' : definition;
        idx += headword + '\0';
        // The high half of a 64-bit offset, zero because the offset is kept to 32 bits.
        if (options.offsets64)
            Be32(idx, 0);
        Be32(idx, static_cast<std::uint32_t>(dict.size()));
        Be32(idx, static_cast<std::uint32_t>(field.size()));
        dict += field;
    }
    // Built after the loop, since it states the final size of idx.
    std::string ifo = "dictionary settings\nversion=" + options.version + "\nbookname=" + title +
                      "\nwordcount=" + std::to_string(entries.size()) + "\nidxfilesize=" + std::to_string(idx.size()) + "\n";
    if (options.offsets64)
        ifo += "idxoffsetbits=64\n";
    if (!options.sameTypeSequence.empty())
        ifo += "sametypesequence=" + options.sameTypeSequence + "\n";
    const std::string path = folder + "/" + title + ".ifo";
    WriteFile(path, ifo);
    WriteFile(folder + "/" + title + ".idx", idx);
    WriteFile(DictName(folder, title, options.packing), Packed(dict, options.packing));
    return path;
}

std::string Base64Number(std::uint64_t value)
{
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string digits;
    // The loop runs at least once so that 0 gives "A" rather than nothing; 64 gives "BA".
    do {
        digits.insert(digits.begin(), DIGITS[value % 64]);
        value /= 64;
    } while (value > 0);
    return digits;
}

std::string WriteIndexDictionary(const std::string& folder, const std::string& title,
                                 const std::vector<SourceEntry>& entries, Packing packing)
{
    std::string dict, index;
    // The index line comes first, while dict.size() is still the definition's start. The first
    // header entry is 31 bytes long, so the second gets offset "f" and length "B".
    auto add = [&](const std::string& headword, const std::string& definition) {
        index += headword + '\t' + Base64Number(dict.size()) + '\t' + Base64Number(definition.size()) + '\n';
        dict += definition;
    };
    add("00-database-info", "This file was made for a test.\n");
    add("00-database-utf8", "\n");
    for (const auto& [headword, definition] : entries)
        add(headword, definition);
    const std::string path = folder + "/" + title + ".index";
    WriteFile(path, index);
    WriteFile(DictName(folder, title, packing), Packed(dict, packing));
    return path;
}
