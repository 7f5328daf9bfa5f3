#include "viewer/lookup/dictionary.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/dictformat.h"
#include "common/reader.h"
#include "platform/codepage.h"
#include "platform/decodeheadword.h"
#include "platform/dicttext.h"

namespace {

// Records of the index read at a time while listing: few at first, since
// most lists stop after a few headwords (the equal ones, a prefix's), then
// more and more.
constexpr std::uint32_t FIRST_BATCH = 2;
constexpr std::uint32_t LIST_BATCH = 1024;

} // namespace

bool LookupDictionary::CheckedData::Seek(std::uint64_t position)
{
    if (!Holds(position) && !m_badOffset) {
        m_badOffset = true;
        m_firstBadOffset = position;
    }
    return m_file.Seek(position);
}

LookupDictionary::LookupDictionary(DictionarySource source) : m_source(std::move(source)) {}

bool LookupDictionary::Open(Trouble& trouble)
{
    if (!m_data.OpenRegular(m_source.dataPath)) {
        trouble = {"cannot open the data file " + m_source.dataPath + ": " + m_data.GetErrorText(), m_source.dataPath};
        return false;
    }
    if (!m_index.OpenRegular(m_source.indexPath)) {
        trouble = {"cannot open the index file " + m_source.indexPath + ": " + m_index.GetErrorText(),
                   m_source.indexPath};
        return false;
    }
    const std::uint64_t indexLength = m_index.GetLength();
    if (!IsWholeRecords(indexLength)) {
        trouble = {"damaged index file " + m_source.indexPath + ": its size (" + std::to_string(indexLength) +
                       " bytes) is not a multiple of 4",
                   m_source.indexPath};
        return false;
    }
    m_encoding = ReadDictEncoding(m_data);
    m_checked.Start(TextStartOf(m_encoding));
    m_count = ReadEntryCount(m_index);
    return true;
}

Trouble LookupDictionary::BadOffset(std::uint64_t offset)
{
    if (offset < TextStartOf(m_encoding))
        return {"damaged dictionary: the index file " + m_source.indexPath +
                    " points into the mark at the start of the UTF-8 data file " + m_source.dataPath + " (offset " +
                    std::to_string(offset) + ")",
                m_source.dataPath};
    return {"damaged dictionary: the index file " + m_source.indexPath + " points past the end of the data file " +
                m_source.dataPath + " (offset " + std::to_string(offset) + ", length " +
                std::to_string(m_checked.GetLength()) + ")",
            m_source.dataPath};
}

Trouble LookupDictionary::IndexUnreadable() const
{
    return {"cannot read the index file " + m_source.indexPath + ": " + m_index.GetErrorText(), m_source.indexPath};
}

bool LookupDictionary::FindFirst(std::string_view key, std::int64_t& entry, Trouble& trouble, AccentRule accents)
{
    m_checked.m_badOffset = false;
    entry = FindFirstHeadword(m_index, m_checked, key, m_encoding, accents);
    if (m_checked.m_badOffset) {
        trouble = BadOffset(m_checked.m_firstBadOffset);
        return false;
    }
    if (entry < 0) {
        trouble = IndexUnreadable();
        return false;
    }
    return true;
}

bool LookupDictionary::EachHeadword(std::int64_t first, std::int64_t count, const OnHeadword& onItem,
                                    Trouble& trouble)
{
    if (first < 0 || first >= m_count)
        return true;
    count = std::min(count, m_count - first);
    std::uint8_t records[LIST_BATCH * INDEX_RECORD_SIZE];
    std::vector<std::uint32_t> offsets;
    std::int64_t entry = first;
    std::uint32_t batch = FIRST_BATCH;
    while (count > 0) {
        // Records one after another from the index, a batch at a time (the
        // index is sought each time: onItem may read entries in between);
        // the headwords of a batch that lie close come from one read.
        const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(count, batch));
        batch = std::min(batch * 2, LIST_BATCH);
        std::uint32_t got = 0;
        if (m_index.Seek(static_cast<std::uint64_t>(entry) * INDEX_RECORD_SIZE))
            got = m_index.Read(records, want * INDEX_RECORD_SIZE) / INDEX_RECORD_SIZE;
        offsets.clear();
        std::uint32_t bad = got; // the first record past the data file's end
        for (std::uint32_t i = 0; i < got && bad == got; ++i) {
            const std::uint32_t offset = ReadIndexRecord(records + std::size_t(i) * INDEX_RECORD_SIZE);
            if (m_checked.Holds(offset))
                offsets.push_back(offset);
            else
                bad = i;
        }
        const std::vector<std::string> lines = ReadHeadwordsBytes(m_checked, offsets);
        std::string utf8;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            utf8 = platform::ToUtf8(DecodeHeadword(lines[i], m_encoding));
            if (!onItem(ListedHeadword{entry, offsets[i], lines[i], utf8}))
                return true;
            ++entry;
        }
        if (bad < got) {
            trouble = BadOffset(ReadIndexRecord(records + std::size_t(bad) * INDEX_RECORD_SIZE));
            return false;
        }
        if (got < want) { // the index was there when opened
            trouble = IndexUnreadable();
            return false;
        }
        count -= got;
    }
    return true;
}

std::string LookupDictionary::EntryText(std::uint32_t offset, bool& cut)
{
    // Decoded whole, so that no character is split between two chunks;
    // bounded, so that a data file without end marks is not read to its end.
    // A byte that is no character shows as U+FFFD; a character's first bytes
    // at a cut lost the rest past the cut and are left out.
    const std::string bytes = ReadEntryTextBytes(m_checked, offset, ENTRY_TEXT_LIMIT, &cut, m_encoding);
    return platform::ToUtf8(platform::DecodeEntryText(m_encoding, bytes, cut));
}
