// The converter's form as its handlers see it, without Qt: the view's fields,
// what the handlers need of the window, the status texts, and the four
// buttons' handlers. The conversions themselves are in conversion.h.
#pragma once

#include <string>

#include "converter/conversion.h"

struct SendakiFields {
    std::string m_strTextPath;    // source text to convert
    std::string m_strIndexPath;   // index file to write
    std::string m_strDataPath;    // data file to write
    std::string m_strReversePath; // data file to convert back
    std::string m_strStatus;      // status line
    std::string m_strTextName;    // file name of the text written back
    bool m_bStoreUtf8 = false;    // the dictionary holds UTF-8 (check box), else code page 949
};

// What the user makes of characters that code page 949 lacks.
enum class UnencodableAnswer { Leave, StoreUtf8, Replace };

// Put after the refusal that names the lines with characters that code page
// 949 lacks.
inline constexpr const char* SENDAKI_ASK_UNENCODABLE = "이 문자들을 ?로 바꾸어 변환할까요?";
// The same with a UTF-8 dictionary offered: yes, no or cancel.
inline constexpr const char* SENDAKI_ASK_UNENCODABLE_OR_UTF8 =
    "UTF-8 사전으로 만들어 이 문자들을 그대로 둘까요?\n"
    "예: UTF-8로 저장, 아니요: 이 문자들을 ?로 바꾸어 코드 페이지 949로 저장, 취소: 변환하지 않음";

// The check box of the stored encoding.
inline constexpr const char* SENDAKI_STORE_UTF8 = "UTF-8로 저장";

// What the handlers need of the window: an OK message box, the list view of
// over-long headword lines, and showing the fields in the controls.
class ISendakiUi {
public:
    virtual ~ISendakiUi() = default;
    virtual void MessageBox(const std::string& text) = 0;
    virtual void DeleteAllLongWords() = 0;
    virtual int GetLongWordCount() = 0;
    virtual void InsertLongWord(int index, const std::string& text) = 0;
    virtual void ShowMembers(const SendakiFields& fields) = 0;
    // May the conversion back replace the text at path, which holds
    // something else? Whoever does not ask refuses.
    virtual bool ConfirmReplace(const std::string& path)
    {
        (void)path;
        return false;
    }
    // The source text is UTF-8 or UTF-16: convert it to code page 949 (yes),
    // or take its bytes as they stand (no)? Whoever does not ask takes them
    // as they stand, as the form did before it asked.
    virtual bool AskConvertEncoding(const std::string& question)
    {
        (void)question;
        return false;
    }
    // The source holds characters that code page 949 lacks (the refusal
    // names their lines): convert again with '?' in their place (yes), or
    // leave it (no)? Whoever does not ask shows the refusal and leaves it.
    virtual bool AskReplaceUnencodable(const std::string& refusal, const std::string& question)
    {
        (void)question;
        MessageBox(refusal);
        return false;
    }
    // The same with a UTF-8 dictionary offered too, which keeps them; by
    // default the question above.
    virtual UnencodableAnswer AskUnencodable(const std::string& refusal, const std::string& question)
    {
        (void)question;
        return AskReplaceUnencodable(refusal, SENDAKI_ASK_UNENCODABLE) ? UnencodableAnswer::Replace
                                                                       : UnencodableAnswer::Leave;
    }
};

// The question before a UTF-8 or UTF-16 text is converted; %s is "UTF-8" or
// "UTF-16".
inline constexpr const char* SENDAKI_ASK_ENCODING = "%s 텍스트입니다. 코드 페이지 949로 바꾸어 변환할까요?";

// The question before a text is replaced; %s is the file.
inline constexpr const char* SENDAKI_ASK_REPLACE = "%s이(가) 이미 있습니다. 바꿀까요?";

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

// After the file dialog of the upper "파일선택": the text and the two files
// derived from it, and the stored encoding as the command line would choose
// it (UTF-8 for a file that imports, else code page 949); the other
// direction is forgotten.
void SelectTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath);

// After the file dialog of the lower "파일선택": the data file and the name
// of the text to write; the other direction is forgotten.
void SelectDataFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath);

// A chosen file that the conversion imports rather than reads as a text:
// a dictionary of another format (.ifo, .index) or a tab-separated list
// (.tsv, .tab).
bool ImportsChosenFile(const std::string& path);

// Button "센달로 파일변환": m_strTextPath into m_strDataPath and m_strIndexPath
// (ConvertToDictionary, or ImportToDictionary for a file that imports), in
// the encoding of m_bStoreUtf8. 0 when a complete dictionary was written,
// -1 otherwise.
int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits = {});

// Button "텍스트 변환": m_strReversePath into m_strTextName beside it
// (ConvertToText). 0 when the text was written or already held its bytes,
// -1 otherwise.
int OnConvertToText(SendakiFields& fields, ISendakiUi& ui);
