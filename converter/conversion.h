// The two conversions of the converter, written once for the window and the
// command line, and the files they write by default. Paths are the file
// system's bytes; messages are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "converter/transcode.h"

struct ConvertPaths {
    std::string text;  // the source text
    std::string data;  // the data file to write
    std::string index; // the index file to write
};

// What a conversion tells its caller while it runs.
class ConversionObserver {
public:
    virtual ~ConversionObserver() = default;
    // A failure or a stop, naming the file where there is one.
    virtual void Message(const std::string& text) = 0;
    // A headword line longer than LONG_HEADWORD_BYTES, in text order.
    virtual void LongHeadwordLine(std::uint64_t lineNumber) = 0;
    // A file that the conversion back to text would replace exists and holds
    // something else: may it be replaced? Whoever does not ask refuses.
    virtual bool ConfirmReplace(const std::string& path)
    {
        (void)path;
        return false;
    }
    // Consent given beforehand (the user named the file): nothing to compare.
    virtual bool ReplacesWithoutAsking() const { return false; }
    // The user named the text file: a pipe of theirs there is a stream that
    // waits for its reader. A file beside the source never waits.
    virtual bool NamedTheText() const { return false; }
};

enum class ConvertOutcome { Done, Failed };

// A headword line longer than this, line end included, is reported.
inline constexpr std::uint64_t LONG_HEADWORD_BYTES = 30;

// Limits of a conversion; tests lower them to reach the refusals.
struct ConvertLimits {
    std::uint64_t maxTextSize = 0xFFFFFFFFull;                         // offsets fit 32 bits
    std::size_t maxWordMemory = std::numeric_limits<std::size_t>::max(); // room for the entries
    // Threads that look for the headword lines: 0 for as many as the cores
    // allow (one for a small text), 1 for the scan of this thread alone.
    unsigned scanThreads = 0;
    std::size_t scanPieceBytes = 0; // the text a thread takes at a time; 0: the default
};

// The text into a data file and an index file. Done only when a complete
// dictionary was written. Any failure, the stop for lack of room for the
// entries among them, leaves the files of an earlier dictionary as they
// were. While it runs, the outputs are locked against a second conversion
// into them, which is refused.
ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, ConversionObserver& observer,
                                   const ConvertLimits& limits = {});
// The same, the text read as reading says. Stored as code page 949, a UTF-8
// or UTF-16 text becomes code page 949 on the way in, so that the data file
// holds the code page 949 text and the index is that text's; where code page
// 949 lacks a character, the conversion fails naming the first lines, or
// writes '?' and says where once the dictionary is complete. Stored as
// UTF-8, the data file holds the mark and the text in UTF-8 (a code page 949
// or UTF-16 text converted, a byte-order mark dropped), its index in the
// order of Utf8SortKey.
ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, const SourceReading& reading,
                                   ConversionObserver& observer, const ConvertLimits& limits = {});

// A text, of the encoding the dictionary stores, that another step makes
// while the conversion reads it. Read gives up to count bytes, fewer only at its end or once it has
// failed; its maker tells why it failed.
class TextStream {
public:
    virtual ~TextStream() = default;
    virtual std::uint32_t Read(char* buffer, std::uint32_t count) = 0;
    virtual bool HasFailed() const = 0;
};

// The same from a stream of that text: paths.text only names the text in
// messages. A failure of the stream fails the conversion without a message.
ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, TextStream& text, ConversionObserver& observer,
                                   const ConvertLimits& limits = {}, DictEncoding stored = DictEncoding::Cp949);

// A data file back into its text. An existing text is replaced only if the
// observer allows, unless it holds the very bytes that would be written.
// The text is the dictionary's own (the bytes as they stand, after the mark
// of a UTF-8 one) unless written names the other encoding: then it is
// converted, which fails at bytes that are no text of the dictionary's
// encoding, and at characters code page 949 lacks.
ConvertOutcome ConvertToText(const std::string& dataPath, const std::string& textPath,
                             ConversionObserver& observer, std::optional<TextEncoding> written = std::nullopt);

// The data and index files of a text: its title + ".sdd" / ".sdx" in its
// folder; a bare name gives bare names.
ConvertPaths DictionaryPathsBeside(const std::string& textPath);
// The text of a data file: its title + ".txt" in its folder.
std::string TextPathBeside(const std::string& dataPath);

// Writing b would replace a: both name one file, existing or not.
bool SameFile(const std::string& a, const std::string& b);
