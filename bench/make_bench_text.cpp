// Writes a large dictionary text in code page 949 for the converter's
// benchmark: Hangul and ASCII headwords, bodies of one to three lines, some
// entries with CR LF line ends, a few headword lines over 30 bytes. The same
// arguments always give the same bytes.
//
//   make_bench_text OUT.txt [ENTRIES] [BODY_LINES]
//
// BODY_LINES (default 3) is the most body lines an entry has; 7 gives
// entries of about twice the default size.
//
// Prints the entry count and the bytes of all headword keys, which bound the
// converter's memory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// xorshift64*: fixed across compilers and libraries, unlike <random>'s
// distributions.
std::uint64_t g_state = 0x9E3779B97F4A7C15ull;
std::uint32_t Next(std::uint32_t n)
{
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return static_cast<std::uint32_t>(((g_state * 0x2545F4914F6CDD1Dull) >> 32) % n);
}

void Syllable(std::string& out)
{
    out += static_cast<char>(0xB0 + Next(0x19)); // the Hangul rows of KS X 1001
    out += static_cast<char>(0xA1 + Next(0x5E));
}

void AsciiWord(std::string& out, bool capital)
{
    const int length = 2 + static_cast<int>(Next(9));
    for (int i = 0; i < length; ++i)
        out += static_cast<char>((i == 0 && capital ? 'A' : 'a') + Next(26));
}

void HangulWord(std::string& out, int syllables)
{
    for (int i = 0; i < syllables; ++i)
        Syllable(out);
}

std::string Headword()
{
    std::string word;
    const std::uint32_t kind = Next(100);
    if (kind < 65) {
        HangulWord(word, 2 + static_cast<int>(Next(4)));
    } else if (kind < 95) {
        AsciiWord(word, Next(4) == 0);
    } else if (kind < 99) {
        HangulWord(word, 2);
        word += ' ';
        AsciiWord(word, false);
    } else {
        // A phrase of more than 30 bytes.
        for (int i = 0; i < 5; ++i) {
            HangulWord(word, 3);
            word += ' ';
        }
        HangulWord(word, 2);
    }
    return word;
}

std::string BodyLine()
{
    std::string line;
    const int words = 3 + static_cast<int>(Next(9));
    for (int i = 0; i < words; ++i) {
        if (i)
            line += ' ';
        if (Next(5) == 0)
            AsciiWord(line, false);
        else
            HangulWord(line, 1 + static_cast<int>(Next(4)));
    }
    line += '.';
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_bench_text OUT.txt [ENTRIES] [BODY_LINES]\n");
        return 2;
    }
    const long entries = argc >= 3 ? std::atol(argv[2]) : 2000000;
    const long bodyLines = argc == 4 ? std::atol(argv[3]) : 3;
    if (bodyLines < 1) {
        std::fprintf(stderr, "make_bench_text: BODY_LINES must be 1 or more\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint64_t keyBytes = 0, total = 0;
    std::string entry;
    for (long n = 0; n < entries; ++n) {
        const char* end = Next(10) == 0 ? "\r\n" : "\n";
        const std::string head = Headword();
        keyBytes += head.size();
        entry = head + end;
        for (int lines = 1 + static_cast<int>(Next(static_cast<std::uint32_t>(bodyLines))); lines > 0; --lines)
            entry += BodyLine() + end;
        entry += end;
        total += entry.size();
        if (std::fwrite(entry.data(), 1, entry.size(), out) != entry.size()) {
            std::perror(argv[1]);
            return 1;
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::printf("entries %ld\nkey_bytes %llu\ntext_bytes %llu\n", entries,
                static_cast<unsigned long long>(keyBytes), static_cast<unsigned long long>(total));
    return 0;
}
