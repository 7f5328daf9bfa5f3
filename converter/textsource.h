// The source text of a conversion in the encoding its dictionary stores,
// read in blocks as from the file itself: a text of that encoding goes
// straight through (a UTF-8 one checked, its byte-order mark dropped), any
// other is converted on the way, so that the scan and the data file see the
// stored encoding only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "converter/transcode.h"
#include "platform/file.h"

// What the encoding rule makes of a text: its encoding, and whether a text it
// takes for code page 949 looks like UTF-16 written without a byte-order mark.
struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::Cp949;
    bool utf16WithoutMark = false;
};

// The rule applied to the file at path; false when it cannot be read (the
// conversion then says why).
bool DetectSourceEncoding(const std::string& path, DetectedEncoding& detected);

class TextSource {
public:
    // text is open for reading at its start.
    TextSource(platform::File& text, const SourceReading& reading);
    ~TextSource();

    // Reads what the choice of encoding needs. False on a read failure (the
    // file says why) or a refusal (Refusal says why).
    bool Start();
    TextEncoding Encoding() const { return m_encoding; }

    // Up to count bytes of the stored text; fewer only at its end or when
    // the reading has failed.
    std::uint32_t Read(char* buffer, std::uint32_t count);
    bool HasFailed() const { return m_text.HasFailed() || !m_refusal.empty(); }
    // Why the text is refused: bytes that are no text of its encoding, or
    // characters that code page 949 lacks under UnencodablePolicy::Fail. Empty
    // after a read failure of the file's.
    const std::string& Refusal() const { return m_refusal; }
    // After the whole text, under UnencodablePolicy::Replace: the lines where
    // '?' was written; empty when there were none.
    std::string Warning() const;

private:
    bool FillConverted(std::size_t wanted);
    std::uint32_t ReadRaw(char* buffer, std::uint32_t count);

    platform::File& m_text;
    SourceReading m_reading;
    TextEncoding m_encoding = TextEncoding::Cp949;
    std::string m_prefix; // raw bytes read to decide, handed out first
    std::size_t m_prefixAt = 0;
    std::unique_ptr<TextTranscoder> m_transcoder;
    std::string m_converted; // code page 949 bytes not yet handed out
    std::size_t m_convertedAt = 0;
    std::unique_ptr<char[]> m_raw;
    bool m_rawEnd = false;
    std::string m_refusal;
};
