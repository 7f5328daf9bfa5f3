#include "converter/textsource.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// Read to decide, and kept: enough for a byte-order mark, for the zero bytes
// of a UTF-16 text and for the first non-ASCII bytes of most texts.
constexpr std::uint32_t PREFIX_BYTES = 64 * 1024;
// The zero bytes of UTF-16 are looked for in this much of the start.
constexpr std::size_t UTF16_LOOK_BYTES = 4096;
// Raw bytes converted at a time.
constexpr std::uint32_t RAW_BYTES = 64 * 1024;

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LooksLikeUtf16(const std::string& path)
{
    return "바이트 순서 표시가 없는 UTF-16 텍스트로 보입니다 - " + path +
           "\nThis looks like UTF-16 text without a byte-order mark - " + path +
           ": --encoding utf-16 converts it from UTF-16, --encoding cp949 takes its bytes as they stand";
}

// Reads the start of text into prefix and applies the rule, to the end of
// the text or as far as the rule wants: past its first non-ASCII bytes, and
// a block past them where some begin no UTF-8 character. A code page 949
// text with Hangul is decided within that block, and the rest of a UTF-8
// text is checked as it is converted, a damaged byte failing the conversion
// at its line. Read past the prefix, a file is read again after it; a pipe
// is decided by its prefix.
bool Detect(platform::File& text, std::string& prefix, DetectedEncoding& detected)
{
    prefix.resize(PREFIX_BYTES);
    prefix.resize(text.Read(prefix.data(), PREFIX_BYTES));
    if (text.HasFailed())
        return false;
    EncodingDetector detector;
    detector.Feed(prefix.data(), prefix.size());
    bool whole = prefix.size() < PREFIX_BYTES;
    if (detector.WantsMore() && !whole && IsRegularFile(text.GetPath())) {
        auto block = std::make_unique<char[]>(RAW_BYTES);
        while (detector.WantsMore() && !whole) {
            const std::uint32_t got = text.Read(block.get(), RAW_BYTES);
            if (text.HasFailed())
                return false;
            detector.Feed(block.get(), got);
            whole = got < RAW_BYTES;
        }
        if (!text.Seek(prefix.size()))
            return false;
    }
    detected.encoding = whole ? detector.Result() : detector.ResultSoFar();
    detected.utf16WithoutMark = detected.encoding == TextEncoding::Cp949 &&
                                LooksLikeUtf16WithoutMark(std::string_view(prefix).substr(0, UTF16_LOOK_BYTES));
    return true;
}

} // namespace

bool DetectSourceEncoding(const std::string& path, DetectedEncoding& detected)
{
    // Only a regular file: a pipe would hold the caller, and even opened
    // without waiting, its writer would meet a reader that goes away.
    platform::File text;
    if (!IsRegularFile(path) || !text.OpenRegular(path))
        return false;
    std::string prefix;
    return Detect(text, prefix, detected);
}

TextSource::TextSource(platform::File& text, const SourceReading& reading) : m_text(text), m_reading(reading) {}

TextSource::~TextSource() = default;

bool TextSource::Start()
{
    // Code page 949 as asked and as stored: the file as it stands, nothing
    // read ahead.
    if (m_reading.encoding == EncodingChoice::Cp949 && m_reading.stored == DictEncoding::Cp949)
        return true;
    if (m_reading.encoding == EncodingChoice::Cp949) {
        m_encoding = TextEncoding::Cp949;
    } else if (m_reading.encoding == EncodingChoice::Auto) {
        DetectedEncoding detected;
        if (!Detect(m_text, m_prefix, detected))
            return false;
        if (detected.utf16WithoutMark) {
            m_refusal = LooksLikeUtf16(m_text.GetPath());
            return false;
        }
        m_encoding = detected.encoding;
    } else {
        m_prefix.resize(PREFIX_BYTES);
        m_prefix.resize(m_text.Read(m_prefix.data(), PREFIX_BYTES));
        if (m_text.HasFailed())
            return false;
        m_encoding = ResolveEncoding(m_reading.encoding, m_prefix);
    }
    // A text of the encoding stored goes through as it stands but for its
    // byte-order mark, checked on the way.
    if (m_encoding != TextEncoding::Cp949 || m_reading.stored == DictEncoding::Utf8) {
        m_transcoder = std::make_unique<TextTranscoder>(m_encoding, m_reading.stored);
        m_raw = std::make_unique<char[]>(RAW_BYTES);
    }
    return true;
}

std::uint32_t TextSource::ReadRaw(char* buffer, std::uint32_t count)
{
    std::uint32_t got = 0;
    if (m_prefixAt < m_prefix.size()) {
        got = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_prefix.size() - m_prefixAt));
        std::memcpy(buffer, m_prefix.data() + m_prefixAt, got);
        m_prefixAt += got;
        if (m_prefixAt == m_prefix.size())
            std::string().swap(m_prefix), m_prefixAt = 0;
        if (got == count)
            return got;
    }
    return got + m_text.Read(buffer + got, count - got);
}

bool TextSource::FillConverted(std::size_t wanted)
{
    while (m_converted.size() - m_convertedAt < wanted && !m_rawEnd) {
        m_converted.erase(0, m_convertedAt);
        m_convertedAt = 0;
        const std::uint32_t got = ReadRaw(m_raw.get(), RAW_BYTES);
        if (m_text.HasFailed())
            return false;
        bool valid = m_transcoder->Feed(std::string_view(m_raw.get(), got), m_converted);
        if (got < RAW_BYTES) {
            m_rawEnd = true;
            valid = valid && m_transcoder->Finish(m_converted);
        }
        if (!valid) {
            m_refusal = InvalidTextMessage(m_text.GetPath(), m_encoding, m_transcoder->InvalidLine());
            // Stored as UTF-8, no text is taken as it stands.
            if (m_reading.encoding == EncodingChoice::Auto && m_reading.stored == DictEncoding::Cp949)
                m_refusal += TAKE_AS_CP949_HINT;
            return false;
        }
        const UnencodableLines& lines = m_transcoder->Unencodable();
        // The refusal lists so many lines; more reading would not change it.
        if (m_reading.unencodable == UnencodablePolicy::Fail && (lines.Full() || (m_rawEnd && !lines.Empty()))) {
            m_refusal = UnencodableRefusal(m_text.GetPath(), lines);
            return false;
        }
    }
    return true;
}

std::uint32_t TextSource::Read(char* buffer, std::uint32_t count)
{
    if (!m_transcoder)
        return ReadRaw(buffer, count);
    if (!m_refusal.empty() || !FillConverted(count))
        return 0;
    const auto got = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_converted.size() - m_convertedAt));
    std::memcpy(buffer, m_converted.data() + m_convertedAt, got);
    m_convertedAt += got;
    return got;
}

std::string TextSource::Warning() const
{
    if (!m_transcoder || m_reading.unencodable != UnencodablePolicy::Replace || m_transcoder->Unencodable().Empty())
        return {};
    return UnencodableWarning(m_text.GetPath(), m_transcoder->Unencodable());
}
