#include "converter/import/import.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/dictformat.h"
#include "converter/import/definitions.h"
#include "converter/import/entrywriter.h"
#include "converter/import/readers.h"
#include "converter/import/textqueue.h"
#include "converter/textscan.h"
#include "platform/file.h"
#include "platform/lockfile.h"
#include "platform/openpath.h"
#include "platform/path.h"

namespace {

std::string Lower(std::string s)
{
    // std::tolower is undefined for negative values, so the characters pass through unsigned char;
    // bytes of names outside ASCII would otherwise be negative where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& path, const char* suffix)
{
    // Only the path is lowered, so suffix must be given in lower case. "WORDS.IFO" then matches
    // ".ifo".
    return Lower(path).ends_with(suffix);
}

// Whether there is a file at path, the reason in why when there is none. A
// link that the rule of links refuses counts, so that opening it says so.
bool Exists(const std::string& path, std::string* why = nullptr)
{
    platform::ResolvedPath resolved;
    std::string refusal;
    struct stat st {};
    if (platform::ResolvePath(path, resolved, refusal)) {
        const int follow = resolved.IsMagicLink() ? 0 : AT_SYMLINK_NOFOLLOW;
        if (::fstatat(resolved.Folder(), resolved.Name().c_str(), &st, follow) == 0)
            return true;
    } else if (!refusal.empty()) {
        return true;
    }
    if (why)
        *why = std::strerror(errno);
    return false;
}

std::string WithoutSuffix(const std::string& path, std::size_t suffixLength)
{
    // The path must be at least suffixLength long, or the subtraction wraps around. The callers
    // pass 4 for ".ifo" and 6 for ".index", which ImportFormatOf has matched before.
    return path.substr(0, path.size() - suffixLength);
}

std::string MissingCompanion(const std::string& source, const std::string& what)
{
    return CannotImport(source, "missing companion file " + what);
}

// The definitions beside base: base.dict, else base.dict.dz.
bool FindDict(const std::string& source, const std::string& base, std::string& dict, std::string& error)
{
    // The plain file wins when both are there.
    dict = base + ".dict";
    if (Exists(dict))
        return true;
    dict += ".dz";
    if (Exists(dict))
        return true;
    error = MissingCompanion(source, base + ".dict (or " + base + ".dict.dz)");
    return false;
}

// What the conversion tells, with the long headword lines numbered as in
// the source, held back until the import is known to have made its whole
// text: a refusal of the import is then all that is said, and its warnings
// come first, as when the text was complete before the conversion began.
class HeldBack : public ConversionObserver {
public:
    // Both are kept as references and must outlive this object.
    HeldBack(ConversionObserver& to, const EntryWriter& writer) : m_to(to), m_writer(writer) {}
    void Message(const std::string& text) override { m_held.push_back({0, text}); }
    void LongHeadwordLine(std::uint64_t lineNumber) override
    {
        // Turned into the source's number on arrival, so that Pass needs only to repeat it.
        m_held.push_back({m_writer.SourceNumberOfLine(lineNumber), {}});
    }
    // Not held back: the conversion needs the answer before it can go on.
    bool ConfirmReplace(const std::string& path) override { return m_to.ConfirmReplace(path); }
    bool ReplacesWithoutAsking() const override { return m_to.ReplacesWithoutAsking(); }

    // Tells everything in the order it arrived, then forgets it, so a second call would repeat
    // nothing. If Pass is never called, the messages are lost on purpose.
    void Pass()
    {
        for (const Held& held : m_held) {
            if (held.line == 0)
                m_to.Message(held.message);
            else
                m_to.LongHeadwordLine(held.line);
        }
        m_held.clear();
    }

private:
    struct Held {
        // This works because source numbers start at 1.
        std::uint64_t line; // 0 for a message
        std::string message;
    };
    ConversionObserver& m_to;
    const EntryWriter& m_writer;
    std::vector<Held> m_held;
};

std::string ScratchStem()
{
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/sendaki-import";
}

ConvertOutcome Fail(ConversionObserver& observer, const std::string& message)
{
    // An empty message fails without telling the observer anything.
    if (!message.empty())
        observer.Message(message);
    return ConvertOutcome::Failed;
}

ConvertOutcome Import(const ImportPaths& paths, ConversionObserver& observer, const ImportOptions& options)
{
    const std::string& source = paths.source;
    std::vector<std::string> inputs{source};
    IfoFiles ifo;
    IndexFiles index;
    std::string error;
    const ImportFormat format = ImportFormatOf(source);
    RemoveLeftUnpackedCopies();
    if (std::string why; !Exists(source, &why))
        return Fail(observer, "Cannot open - " + source + ": " + why);
    switch (format) {
    case ImportFormat::Companion:
        return Fail(observer, CannotImport(source, "name the .ifo or .index file of the dictionary"));
    case ImportFormat::TabList: break;
    case ImportFormat::IfoDict: {
        const std::string base = WithoutSuffix(source, 4);
        ifo.ifo = source;
        ifo.idx = base + ".idx";
        if (!Exists(ifo.idx))
            return Fail(observer, MissingCompanion(source, ifo.idx));
        if (!FindDict(source, base, ifo.dict, error))
            return Fail(observer, error);
        inputs.insert(inputs.end(), {ifo.idx, ifo.dict});
        break;
    }
    case ImportFormat::IndexDict:
        index.index = source;
        if (!FindDict(source, WithoutSuffix(source, 6), index.dict, error))
            return Fail(observer, error);
        inputs.push_back(index.dict);
        break;
    }

    // The sources stay as they are, whatever the outputs are called.
    for (const std::string* output : {&paths.data, &paths.index, &paths.text}) {
        if (output->empty())
            continue;
        for (const std::string& input : inputs)
            if (SameFile(*output, input))
                return Fail(observer, "Cannot write over the file being imported - " + *output);
    }
    if (!paths.text.empty() && (SameFile(paths.text, paths.data) || SameFile(paths.text, paths.index)))
        return Fail(observer, "Cannot open - " + paths.text + ": the same file as the dictionary");

    // The text when one is asked for, in place only once the dictionary is.
    const bool keepText = !paths.text.empty();
    platform::File text;
    platform::LockFile textLock;
    if (keepText) {
        std::string reason;
        const std::string target = platform::ResolveOutputPath(paths.text, reason);
        struct stat st {};
        if (target.empty())
            return Fail(observer, "Cannot open - " + paths.text + ": " + reason);
        if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return Fail(observer, "Cannot open - " + paths.text + ": not a regular file");
        switch (textLock.Acquire(platform::LockPathFor(target))) {
        case platform::LockFile::Result::Acquired: break;
        case platform::LockFile::Result::Busy:
            return Fail(observer, "Another conversion is writing this file - " + paths.text);
        case platform::LockFile::Result::Failed: {
            // A folder that takes no lock file takes no text either.
            const int error = textLock.GetError();
            const bool folder = error == ENOENT || error == ENOTDIR || error == EROFS || error == EACCES;
            return Fail(observer, (folder ? "Cannot open - " : "Cannot lock - ") + paths.text + ": " + textLock.GetErrorText());
        }
        }
        if (!text.CreateReplacing(paths.text))
            return Fail(observer, "Cannot open - " + paths.text + ": " + text.GetErrorText());
    }

    // A UTF-8 dictionary's data file holds the mark before the text.
    const std::uint64_t maxText =
        std::min<std::uint64_t>(options.limits.maxTextSize, MAX_TEXT_SIZE) - TextStartOf(options.stored);
    const char* const unit = format == ImportFormat::IfoDict ? "entry" : "line";
    // The whole text through the writer; false with failure saying why,
    // or noRoom. On the maker's thread nothing may be thrown: a handler
    // only sets a flag.
    std::string failure;
    bool noRoom = false, readerGone = false;
    std::exception_ptr thrown;
    auto produce = [&](EntryWriter& writer) {
        try {
            bool read = false;
            switch (format) {
            case ImportFormat::TabList: read = ReadTabList(source, options.listEncoding, writer, failure); break;
            case ImportFormat::IfoDict: read = ReadIfoDict(ifo, writer, failure); break;
            case ImportFormat::IndexDict: read = ReadIndexDict(index, writer, failure); break;
            case ImportFormat::Companion: break;
            }
            noRoom = writer.NoRoom();
            readerGone = writer.ReaderGone();
            if (!read)
                return false;
            if (writer.Finish())
                return true;
            failure = writer.Error();
        } catch (const std::bad_alloc&) {
            noRoom = true;
        } catch (...) {
            thrown = std::current_exception(); // the caller's, as on its own thread
        }
        return false;
    };
    // What the conversion came to, told once the text is known to be whole.
    auto conclude = [&](bool produced, ConvertOutcome converted, const EntryWriter& writer, HeldBack& held) {
        if (thrown)
            std::rethrow_exception(thrown);
        if (noRoom)
            return Fail(observer, NO_ROOM_FOR_WORDS);
        // A maker stopped by the conversion's end leaves the conversion's
        // messages to tell why.
        if (!produced && !readerGone)
            return Fail(observer, failure);
        if (const std::string warnings = writer.Warnings(); !warnings.empty())
            observer.Message(warnings);
        held.Pass();
        if (converted != ConvertOutcome::Done)
            return ConvertOutcome::Failed;
        if (keepText && !text.Commit())
            return Fail(observer, "Cannot write - " + paths.text + ": " + text.GetErrorText());
        observer.Message(ImportSummary(source, writer.Entries(), writer.Skipped().Count()));
        return ConvertOutcome::Done;
    };

    // The text is made on a thread of its own while the conversion reads it.
    TextQueue queue(options.aheadBytes);
    EntryWriter streamed(keepText ? &text : nullptr, &queue, source, unit, options.unencodable, maxText, options.stored);
    streamed.SetStrict(options.strict);
    bool produced = false;
    std::thread producer;
    try {
        if (!options.makeTextMeanwhile)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        producer = std::thread([&] {
            produced = produce(streamed);
            try {
                queue.End(produced);
            } catch (const std::bad_alloc&) {
                produced = false;
                noRoom = true;
                queue.End(false); // takes no memory
            }
        });
    } catch (const std::system_error&) {
    }
    if (producer.joinable()) {
        HeldBack held(observer, streamed);
        ConvertOutcome converted;
        {
            // However the conversion ends, the maker is not left waiting.
            struct Joined {
                TextQueue& queue;
                std::thread& thread;
                ~Joined()
                {
                    queue.Close();
                    thread.join();
                }
            } joined{queue, producer};
            converted = ConvertToDictionary({source, paths.data, paths.index}, queue, held, options.limits, options.stored);
        }
        return conclude(produced, converted, streamed, held);
    }

    // No thread to be had: the text first, into the file asked for or a
    // private scratch file, then the conversion of that file.
    if (!keepText && !text.CreateScratch(ScratchStem()))
        return Fail(observer, "Cannot open - " + text.GetPath() + ": " + text.GetErrorText());
    EntryWriter writer(&text, nullptr, source, unit, options.unencodable, maxText, options.stored);
    writer.SetStrict(options.strict);
    produced = produce(writer);
    HeldBack held(observer, writer);
    ConvertOutcome converted = ConvertOutcome::Failed;
    if (produced && !thrown)
        converted = ConvertToDictionary({text.GetBytesPath(), paths.data, paths.index},
                                        SourceReading{options.stored == DictEncoding::Utf8 ? EncodingChoice::Utf8
                                                                                           : EncodingChoice::Cp949,
                                                      UnencodablePolicy::Fail, options.stored},
                                        held, options.limits);
    return conclude(produced, converted, writer, held);
}

} // namespace

// Judges by the suffix alone, in any letter case, and opens nothing. "words.dict.dz" is a
// Companion by its ".dz"; a name with none of these suffixes, such as "words.tsv", is a TabList.
ImportFormat ImportFormatOf(const std::string& path)
{
    if (EndsWith(path, ".ifo"))
        return ImportFormat::IfoDict;
    if (EndsWith(path, ".index"))
        return ImportFormat::IndexDict;
    for (const char* companion : {".idx", ".dict", ".dz", ".syn"})
        if (EndsWith(path, companion))
            return ImportFormat::Companion;
    return ImportFormat::TabList;
}

ConvertOutcome ImportToDictionary(const ImportPaths& paths, ConversionObserver& observer, const ImportOptions& options)
{
    try {
        return Import(paths, observer, options);
    } catch (const std::bad_alloc&) {
        // Every file of ours was closed, and so discarded, on the way here;
        // the message is made once out of the handler.
    }
    return Fail(observer, NO_ROOM_FOR_WORDS);
}
