// The two conversions of the converter, written once for the window and the
// command line. Both report through ISendakiUi and keep the view's fields in
// SendakiFields. Strings are UTF-8; file contents stay bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

struct SendakiFields {
    std::string m_strTextPath;    // source text to convert
    std::string m_strIndexPath;   // index file to write
    std::string m_strDataPath;    // data file to write
    std::string m_strReversePath; // data file to convert back
    std::string m_strStatus;      // status line
    std::string m_strTextName;    // file name of the text written back
};

// What a conversion needs of the window: an OK message box, the list of
// over-long headword lines, and showing the fields in the controls.
class ISendakiUi {
public:
    virtual ~ISendakiUi() = default;
    virtual void MessageBox(const std::string& text) = 0;
    virtual void DeleteAllLongWords() = 0;
    virtual int GetLongWordCount() = 0;
    virtual void InsertLongWord(int index, const std::string& text) = 0;
    virtual void ShowMembers(const SendakiFields& fields) = 0;
    // A file that the conversion back to text would replace exists and holds
    // something else: may it be replaced? Whoever does not ask refuses.
    virtual bool ConfirmReplace(const std::string& path)
    {
        (void)path;
        return false;
    }
    // Consent given beforehand (the user named the file): nothing to compare.
    virtual bool ReplacesWithoutAsking() const { return false; }
};

// The question before a text is replaced; %s is the file.
inline constexpr const char* SENDAKI_ASK_REPLACE = "%s이(가) 이미 있습니다. 바꿀까요?";

// The two file choices and the two conversions, shared by the window and the
// command line.

// Texts of the status line.
inline constexpr const char* SENDAKI_STATUS_CHOOSE = "변환대상 파일을 선택해 주시기 바랍니다.";
inline constexpr const char* SENDAKI_STATUS_READY = "파일변환 버튼을 누르면 파일변환을 시작합니다.";
inline constexpr const char* SENDAKI_STATUS_STARTED = "파일변환을 시작합니다.";
inline constexpr const char* SENDAKI_STATUS_DONE = "파일변환을 마쳤습니다.";
inline constexpr const char* SENDAKI_STATUS_TEXT_READY =
    "텍스트 변환 버튼을 누르면 텍스트 변환을 시작합니다.";
inline constexpr const char* SENDAKI_STATUS_TEXT_STARTED = "텍스트로 변환을 시작합니다.";
inline constexpr const char* SENDAKI_STATUS_TEXT_DONE = "텍스트 파일로의 변환을 마쳤습니다.";

// Caption of the list of over-long headword lines, and its one column.
inline constexpr const char* SENDAKI_LONG_WORDS_LABEL = "경고: 30 bytes 이상 단어";
inline constexpr const char* SENDAKI_LONG_WORDS_COLUMN = "Line No.";

// A headword line longer than this, line end included, is listed.
inline constexpr std::uint64_t SENDAKI_LONG_WORD_BYTES = 30;

// After the file dialog of the upper "파일선택": the text and the two files
// derived from it (title + ".sdd" / ".sdx" in its folder); the other
// direction is forgotten.
void SelectTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath);

// After the file dialog of the lower "파일선택": the data file and the name
// of the text to write (title + ".txt"); the other direction is forgotten.
void SelectDataFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath);

// Limits of a conversion; tests lower them to reach the refusals.
struct ConvertLimits {
    std::uint64_t maxTextSize = 0xFFFFFFFFull;                         // offsets fit 32 bits
    std::size_t maxWordMemory = std::numeric_limits<std::size_t>::max(); // room for the entries
};

// Button "센달로 파일변환": m_strTextPath into m_strDataPath and m_strIndexPath.
// 0 when a complete dictionary was written, -1 otherwise. Any failure, the
// stop for lack of room for the entries among them, leaves the files of an
// earlier dictionary as they were. While it runs, the outputs are locked
// against a second conversion into them, which is refused.
int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui);
int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits);

// Button "텍스트 변환": m_strReversePath into m_strTextName beside it. An
// existing text is replaced only if ConfirmReplace allows, unless it holds
// the very bytes that would be written.
int OnConvertToText(SendakiFields& fields, ISendakiUi& ui);
// The same into a text file of the caller's choice.
int ConvertToTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& textPath);
