/*
 * Turns a dictionary's bytes into UTF-16 for showing and a typed word into a dictionary's bytes,
 * picking the UTF-8 or code page 949 conversion by the encoding passed in. Both decoding functions
 * end in AppendDictTextToWide; DecodeEntryText first empties the kept blank lines, while the text
 * is still bytes. No state is held between calls.
 */
#include "platform/dicttext.h"

#include "common/unicodekey.h"
#include "platform/codepage.h"

namespace platform {

std::size_t AppendDictTextToWide(DictEncoding encoding, std::string_view bytes, std::u16string& wide, bool more)
{
    return encoding == DictEncoding::Utf8 ? AppendUtf8ToWideLenient(bytes, wide, more)
                                          : AppendAnsiToWideLenient(bytes, wide, more);
}

std::u16string DecodeDictText(DictEncoding encoding, std::string_view bytes)
{
    std::u16string wide;
    AppendDictTextToWide(encoding, bytes, wide);
    return wide;
}

std::u16string DecodeEntryText(DictEncoding encoding, std::string_view bytes, bool cut)
{
    // Lines are cut at LF, which is no byte of a multibyte character in
    // either encoding; the headword line is never a kept blank line.
    std::string shown;
    std::string_view source = bytes;
    const std::string_view standIn = KeptBlankLine(encoding);
    if (bytes.find(standIn) != std::string_view::npos) {
        shown.reserve(bytes.size());
        for (std::size_t start = 0; start < bytes.size();) {
            std::size_t end = bytes.find('\n', start);
            end = end == std::string_view::npos ? bytes.size() : end + 1;
            std::string_view line = bytes.substr(start, end - start);
            std::size_t content = line.size();
            if (content > 0 && line[content - 1] == '\n')
                --content;
            while (content > 0 && line[content - 1] == '\r')
                --content;
            if (start > 0 && IsKeptBlankLine(encoding, line.substr(0, content)))
                line.remove_prefix(content);
            shown.append(line);
            start = end;
        }
        // shown is declared outside this block because source views it until the decoding below.
        source = shown;
    }
    std::u16string wide;
    // With cut set, an incomplete last character stays undecoded, and ignoring the returned count
    // drops it.
    AppendDictTextToWide(encoding, source, wide, cut);
    return wide;
}

std::string WordInDictEncoding(DictEncoding encoding, std::u16string_view word, bool* whole)
{
    std::string bytes;
    bool all = true;
    if (encoding == DictEncoding::Utf8) {
        all = WideToUtf8(word, bytes);
        if (!all) {
            // A lone surrogate, which no key holds, is left out.
            std::u16string paired;
            for (std::size_t i = 0; i < word.size(); ++i) {
                const char16_t c = word[i];
                // D800 DC00 is copied whole; D800 0061 loses only D800, and 0061 is looked at
                // next.
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < word.size() && word[i + 1] >= 0xDC00 && word[i + 1] < 0xE000) {
                    paired += c;
                    paired += word[++i];
                } else if (c < 0xD800 || c >= 0xE000) {
                    paired += c;
                }
            }
            // all stays false, since the word has lost a unit.
            WideToUtf8(paired, bytes);
        }
        bytes = Utf8Nfc(bytes);
    } else if (!WideToAnsi(word, bytes)) {
        all = false;
        bytes = WideToAnsiPrefix(word);
    }
    if (whole)
        *whole = all;
    return bytes;
}

} // namespace platform
