#include "converter/sendakiform.h"

#include <algorithm>
#include <cctype>

#include "converter/import/import.h"
#include "converter/textsource.h"
#include "platform/path.h"

namespace {

const char* const MSG_NO_TEXT = "변환할 파일을 선택하지 않았습니다.";
const char* const MSG_NO_DATA = "텍스트로 변환할 파일을 선택하지 않았습니다.";

// ShowMembers gets all the fields, so path changes made before this call reach the window together
// with the status. Change the fields first, then call this.
void ShowStatus(SendakiFields& fields, ISendakiUi& ui, const char* status)
{
    fields.m_strStatus = status;
    ui.ShowMembers(fields);
}

// The conversions' reports, as the window shows them: message boxes, and
// rows appended to the list view.
class FormObserver : public ConversionObserver {
public:
    explicit FormObserver(ISendakiUi& ui) : m_ui(ui) {}
    // A held refusal does not reach the message box, so whoever turns holding on must read
    // UnencodableRefusal afterwards, or the user is not told.
    void Message(const std::string& text) override
    {
        // Kept for the question that offers '?' in their place.
        if (m_holdsUnencodable && IsUnencodableRefusal(text))
            m_unencodable = text;
        else
            m_ui.MessageBox(text);
    }
    void LongHeadwordLine(std::uint64_t lineNumber) override
    {
        // The current count is the index just after the last row, so lines are listed in the order
        // they are reported.
        m_ui.InsertLongWord(m_ui.GetLongWordCount(), std::to_string(lineNumber));
    }
    bool ConfirmReplace(const std::string& path) override { return m_ui.ConfirmReplace(path); }

    void HoldUnencodableRefusal(bool holds) { m_holdsUnencodable = holds; }
    const std::string& UnencodableRefusal() const { return m_unencodable; }

private:
    ISendakiUi& m_ui;
    bool m_holdsUnencodable = false;
    std::string m_unencodable;
};

// How the form reads the chosen text. Stored as UTF-8, every text keeps its
// characters: no question. Stored as code page 949, a UTF-8 or UTF-16 one is
// converted to code page 949 if the user says so, else taken as it stands.
// A text that cannot be read is left to the conversion, which says why.
SourceReading ChooseReading(const std::string& textPath, ISendakiUi& ui, DictEncoding stored)
{
    if (stored == DictEncoding::Utf8)
        return {EncodingChoice::Auto, UnencodablePolicy::Fail, DictEncoding::Utf8};
    DetectedEncoding detected;
    if (!DetectSourceEncoding(textPath, detected))
        return {};
    const bool utf16 = detected.utf16WithoutMark || detected.encoding == TextEncoding::Utf16LE ||
                       detected.encoding == TextEncoding::Utf16BE;
    if (!utf16 && detected.encoding != TextEncoding::Utf8)
        return {};
    std::string question = SENDAKI_ASK_ENCODING;
    question.replace(question.find("%s"), 2, utf16 ? "UTF-16" : "UTF-8");
    if (!ui.AskConvertEncoding(question))
        return {};
    return {utf16 ? EncodingChoice::Utf16 : EncodingChoice::Utf8, UnencodablePolicy::Fail};
}

} // namespace

void SelectTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath)
{
    const ConvertPaths paths = DictionaryPathsBeside(chosenPath);
    fields.m_strTextPath = paths.text;
    fields.m_strDataPath = paths.data;
    fields.m_strIndexPath = paths.index;
    fields.m_bStoreUtf8 = ImportsChosenFile(chosenPath);
    ui.DeleteAllLongWords();
    fields.m_strReversePath.clear();
    ShowStatus(fields, ui, SENDAKI_STATUS_READY);
}

void SelectDataFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath)
{
    fields.m_strReversePath = chosenPath;
    // Only the name is kept; OnConvertToText puts it beside m_strReversePath.
    fields.m_strTextName = platform::NameOf(TextPathBeside(chosenPath));
    ui.DeleteAllLongWords();
    fields.m_strTextPath.clear();
    fields.m_strDataPath.clear();
    fields.m_strIndexPath.clear();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
}

bool ImportsChosenFile(const std::string& path)
{
    if (ImportFormatOf(path) != ImportFormat::TabList)
        return ImportFormatOf(path) != ImportFormat::Companion;
    std::string extension = platform::NameOf(path);
    // Without a dot, rfind gives npos and min turns it into the size: for "words" the substring
    // starts at 5 and is empty, so the answer is false. "list.TSV" gives ".TSV", which matches
    // once lowered.
    extension = extension.substr(std::min(extension.size(), extension.rfind('.')));
    // The cast to unsigned char matters for non-ASCII names: tolower is undefined for negative
    // values other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".tsv" || extension == ".tab";
}

int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits)
{
    ui.DeleteAllLongWords();
    if (fields.m_strTextPath.empty()) {
        ui.MessageBox(MSG_NO_TEXT);
        return -1;
    }
    // An import reads its source by its format's rules: no question.
    const bool imports = ImportsChosenFile(fields.m_strTextPath);
    const DictEncoding stored = fields.m_bStoreUtf8 ? DictEncoding::Utf8 : DictEncoding::Cp949;
    SourceReading reading = imports ? SourceReading{EncodingChoice::Cp949, UnencodablePolicy::Fail, stored}
                                    : ChooseReading(fields.m_strTextPath, ui, stored);
    ShowStatus(fields, ui, SENDAKI_STATUS_STARTED);
    const ConvertPaths paths{fields.m_strTextPath, fields.m_strDataPath, fields.m_strIndexPath};
    const auto convert = [&](FormObserver& observer) {
        if (!imports)
            return ConvertToDictionary(paths, reading, observer, limits);
        ImportOptions options;
        options.unencodable = reading.unencodable;
        options.limits = limits;
        options.stored = reading.stored;
        return ImportToDictionary({paths.text, paths.data, paths.index, {}}, observer, options);
    };
    FormObserver observer(ui);
    observer.HoldUnencodableRefusal(true);
    ConvertOutcome outcome = convert(observer);
    // Characters that code page 949 lacks: the user may keep them in a UTF-8
    // dictionary, as the command line's --store utf-8 does, or have '?'
    // written instead, as its --unencodable replace does.
    if (outcome != ConvertOutcome::Done && !observer.UnencodableRefusal().empty()) {
        const UnencodableAnswer answer =
            ui.AskUnencodable(observer.UnencodableRefusal(), SENDAKI_ASK_UNENCODABLE_OR_UTF8);
        if (answer != UnencodableAnswer::Leave) {
            if (answer == UnencodableAnswer::StoreUtf8) {
                reading.stored = DictEncoding::Utf8;
                fields.m_bStoreUtf8 = true;
            } else {
                reading.unencodable = UnencodablePolicy::Replace;
            }
            FormObserver again(ui);
            outcome = convert(again);
        }
    }
    if (outcome != ConvertOutcome::Done) {
        ShowStatus(fields, ui, SENDAKI_STATUS_READY);
        return -1;
    }
    ShowStatus(fields, ui, SENDAKI_STATUS_DONE);
    return 0;
}

int OnConvertToText(SendakiFields& fields, ISendakiUi& ui)
{
    if (fields.m_strReversePath.empty()) {
        ui.MessageBox(MSG_NO_DATA);
        return -1;
    }
    const std::string textPath = platform::PathBeside(fields.m_strReversePath, fields.m_strTextName);
    ui.DeleteAllLongWords();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_STARTED);
    FormObserver observer(ui);
    if (ConvertToText(fields.m_strReversePath, textPath, observer) != ConvertOutcome::Done) {
        ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
        return -1;
    }
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_DONE);
    return 0;
}
