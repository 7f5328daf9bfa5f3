// Writes a large dictionary in the dictionary-server format for the import
// benchmark: TITLE.index (sorted by headword, as such indexes are) and
// TITLE.dict (UTF-8, each entry its headword line and indented lines of
// Hangul and Latin words). The definitions lie in the order of the index,
// as they do for a dictionary made from a sorted source; with "shuffled",
// in the order they were made, so that the index jumps about the .dict.
// The same arguments always give the same bytes.
//
//   make_bench_index FOLDER/TITLE [ENTRIES [shuffled]]
//
// Prints the entry count and the bytes of the .dict.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// xorshift64*: fixed across compilers and libraries.
std::uint64_t g_state = 0x2545F4914F6CDD1Dull;
std::uint32_t Next(std::uint32_t n)
{
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return static_cast<std::uint32_t>(((g_state * 0x2545F4914F6CDD1Dull) >> 32) % n);
}

// A Hangul syllable (all of them are in code page 949), in UTF-8.
void Syllable(std::string& out)
{
    const std::uint32_t cp = 0xAC00 + Next(11172);
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
}

void AsciiWord(std::string& out)
{
    const int length = 2 + static_cast<int>(Next(9));
    for (int i = 0; i < length; ++i)
        out += static_cast<char>('a' + Next(26));
}

void HangulWord(std::string& out, int syllables)
{
    for (int i = 0; i < syllables; ++i)
        Syllable(out);
}

std::string Headword(long n)
{
    std::string word;
    if (Next(100) < 60)
        HangulWord(word, 2 + static_cast<int>(Next(3)));
    else
        AsciiWord(word);
    // Headwords of a dictionary are distinct.
    return word + std::to_string(n % 1000);
}

std::string BodyLine()
{
    std::string line = "   ";
    const int words = 4 + static_cast<int>(Next(8));
    for (int i = 0; i < words; ++i) {
        if (i)
            line += ' ';
        if (Next(3) == 0)
            AsciiWord(line);
        else
            HangulWord(line, 1 + static_cast<int>(Next(3)));
    }
    return line + ".\n";
}

const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
std::string Base64(std::uint64_t value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), DIGITS[value % 64]);
        value /= 64;
    } while (value > 0);
    return digits;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4 || (argc == 4 && std::string(argv[3]) != "shuffled")) {
        std::fprintf(stderr, "usage: make_bench_index FOLDER/TITLE [ENTRIES [shuffled]]\n");
        return 2;
    }
    const long entries = argc >= 3 ? std::atol(argv[2]) : 460000;
    const bool shuffled = argc == 4;
    const std::string base = argv[1];
    std::FILE* dict = std::fopen((base + ".dict").c_str(), "wb");
    if (!dict) {
        std::perror((base + ".dict").c_str());
        return 1;
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(entries) + 2);
    std::uint64_t at = 0;
    auto add = [&](const std::string& headword, const std::string& definition) {
        lines.push_back(headword + '\t' + Base64(at) + '\t' + Base64(definition.size()) + '\n');
        at += definition.size();
        return std::fwrite(definition.data(), 1, definition.size(), dict) == definition.size();
    };
    bool ok = add("00-database-info", "A dictionary generated for the import benchmark.\n") &&
              add("00-database-utf8", "\n");
    std::vector<std::string> heads;
    for (long n = 0; n < entries; ++n)
        heads.push_back(Headword(n));
    if (!shuffled)
        std::sort(heads.begin(), heads.end());
    std::string definition;
    for (const std::string& head : heads) {
        if (!ok)
            break;
        definition = head + '\n';
        for (int k = 3 + static_cast<int>(Next(2)); k > 0; --k)
            definition += BodyLine();
        ok = add(head, definition);
    }
    ok = std::fclose(dict) == 0 && ok;
    std::sort(lines.begin(), lines.end());
    std::FILE* index = std::fopen((base + ".index").c_str(), "wb");
    for (const std::string& line : lines)
        ok = ok && index && std::fwrite(line.data(), 1, line.size(), index) == line.size();
    ok = index && std::fclose(index) == 0 && ok;
    if (!ok) {
        std::perror(base.c_str());
        return 1;
    }
    std::printf("entries %ld\ndict_bytes %llu\n", entries, static_cast<unsigned long long>(at));
    return 0;
}
