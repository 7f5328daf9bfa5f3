// The converter's form view on dialog 101: the chosen files, the status
// line and the list of over-long headword lines. The handlers of the form
// report into it through ISendakiUi.
#pragma once

#include "converter/sendakiform.h"
#include "platform/ui/form_view.h"

class QTreeWidget;

class CSendakiView : public platform::ui::FormView, public SendakiFields, public ISendakiUi {
    Q_OBJECT
public:
    explicit CSendakiView(QWidget* parent = nullptr);

    // Dialog 101.
    static platform::ui::DialogTemplate FormTemplate();

    void OnInitialUpdate();

    void OnSelectTextFile();       // button 1001
    void OnConvertToDictionary();  // button 1002
    void OnSelectDataFile();       // button 1008
    void OnConvertToText();        // button 1009
    void OnFilePrint();            // Ctrl+P

    // ISendakiUi
    void MessageBox(const std::string& text) override;
    void DeleteAllLongWords() override;
    int GetLongWordCount() override;
    void InsertLongWord(int index, const std::string& text) override;
    void ShowMembers(const SendakiFields& fields) override;
    bool ConfirmReplace(const std::string& path) override;
    bool AskConvertEncoding(const std::string& question) override;
    bool AskReplaceUnencodable(const std::string& refusal, const std::string& question) override;
    UnencodableAnswer AskUnencodable(const std::string& refusal, const std::string& question) override;

    QTreeWidget* m_listLongWords = nullptr;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};
