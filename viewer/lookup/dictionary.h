// One dictionary of a look-up: its two files open and read by the reading
// rules, every damage met said in words that name the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/dictformat.h"
#include "common/reader.h"
#include "platform/file.h"

struct DictionarySource {
    std::string name; // the registered name; empty for a data file given as such
    std::string dataPath;
    std::string indexPath;
};

struct Trouble {
    std::string message;
    std::string file; // the file to blame, when there is one
};

// A headword as a list shows it.
struct ListedHeadword {
    std::int64_t entry;
    std::uint32_t offset;
    std::string_view bytes; // in the dictionary's encoding, as read (reading rule 3)
    const std::string& utf8;
};

class LookupDictionary {
public:
    explicit LookupDictionary(DictionarySource source);

    // Only regular files: a pipe would hold the look-up for ever, a device
    // never end. The index must hold whole records.
    bool Open(Trouble& trouble);
    const DictionarySource& Source() const { return m_source; }
    std::int64_t Count() const { return m_count; }
    // By the data file's mark, read when it opened.
    DictEncoding Encoding() const { return m_encoding; }

    // Where key (in the dictionary's encoding) stands in the index: the first
    // entry not below it, accents counted or not.
    bool FindFirst(std::string_view key, std::int64_t& entry, Trouble& trouble,
                   AccentRule accents = AccentRule::Count);

    // The headwords from entry first on, up to count of them, each handed to
    // onItem as it is read, until onItem returns false. False on damage,
    // after the headwords before it were handed out.
    using OnHeadword = std::function<bool(const ListedHeadword&)>;
    bool EachHeadword(std::int64_t first, std::int64_t count, const OnHeadword& onItem, Trouble& trouble);

    // The entry's text in UTF-8, read up to a bound (cut tells whether it
    // stopped there before its end); a byte that is no character as U+FFFD,
    // a kept blank line empty.
    std::string EntryText(std::uint32_t offset, bool& cut);

private:
    // The data file as the reading rules see it, noting every seek to an
    // offset at or past its end, or inside the mark of a UTF-8 one: no
    // headword line of a sound dictionary starts there.
    class CheckedData : public IReadSeek {
    public:
        explicit CheckedData(platform::File& file) : m_file(file) {}
        void Start(std::uint32_t textStart)
        {
            m_length = m_file.GetLength();
            m_textStart = textStart;
        }
        bool Holds(std::uint64_t offset) const { return IsOffsetInData(offset, m_length, m_textStart); }
        std::uint32_t Read(void* buffer, std::uint32_t count) override { return m_file.Read(buffer, count); }
        bool Seek(std::uint64_t position) override;
        bool SeekRelative(std::int64_t delta) override { return m_file.SeekRelative(delta); }
        std::uint64_t GetLength() override { return m_length; }

        bool m_badOffset = false;
        std::uint64_t m_firstBadOffset = 0;

    private:
        platform::File& m_file;
        std::uint64_t m_length = 0;
        std::uint32_t m_textStart = 0;
    };

    Trouble BadOffset(std::uint64_t offset);
    Trouble IndexUnreadable() const;

    DictionarySource m_source;
    platform::File m_data, m_index;
    CheckedData m_checked{m_data};
    std::int64_t m_count = 0;
    DictEncoding m_encoding = DictEncoding::Cp949;
};
