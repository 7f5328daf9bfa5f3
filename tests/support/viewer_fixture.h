// Helpers for the viewer's tests: dictionaries built byte by byte, a
// settings file, and a started viewer with a scripted user.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "viewer/settings/inifile.h"
#include "viewer/mainfrm.h"
#include "viewer/resource.h"
#include "viewer/sendalo.h"
#include "viewer/sendaloview.h"
#include "viewer/settings/settingskeys.h"
#include "tests/support/tempdir.h"
#include "tests/support/scripted_responder.h"
#include "viewer/search/wordsearchdlg.h"

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// What the view shows for a text: line ends become the document's breaks.
inline QString Shown(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

inline QString ShownCp949(const std::string& ansi)
{
    std::u16string wide;
    EXPECT_TRUE(platform::AnsiToWide(ansi, wide));
    return Shown(QString::fromStdU16String(wide));
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Entry i of a numbered dictionary: headword "wordNNN" and a Hangul line.
inline std::string NumberedEntry(int i)
{
    char word[16];
    std::snprintf(word, sizeof word, "word%03d", i);
    return std::string(word) + "\r\n" + Cp949("설명 " + std::to_string(i) + "번") + "\r\n\r\n";
}

inline std::vector<std::string> NumberedEntries(int count)
{
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(NumberedEntry(i));
    return entries;
}

struct DicRecord {
    std::string name, path, index, data;
};

// The settings file with these dictionaries and count (the number of records
// unless given).
inline void WriteSettings(const std::string& iniPath, const std::vector<DicRecord>& dictionaries,
                          std::optional<int> count = std::nullopt)
{
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(iniPath));
    ini.SetValue(COMMON, DIC_COUNT,
                 platform::FromUtf8(std::to_string(count.value_or(static_cast<int>(dictionaries.size())))));
    for (std::size_t n = 0; n < dictionaries.size(); ++n) {
        const std::u16string section = DicSectionName(static_cast<std::int32_t>(n));
        const DicRecord& d = dictionaries[n];
        if (!d.name.empty()) ini.SetValue(section, DIC_NAME, platform::FromUtf8(d.name));
        if (!d.path.empty()) ini.SetValue(section, DIC_PATH, platform::FromUtf8(d.path));
        if (!d.index.empty()) ini.SetValue(section, DIC_INDEX, platform::FromUtf8(d.index));
        if (!d.data.empty()) ini.SetValue(section, DIC_DATA, platform::FromUtf8(d.data));
    }
    ASSERT_EQ(ini.Save(), 0);
}

inline void DoubleClick(QWidget* widget, QPoint at = QPoint(5, 5))
{
    QMouseEvent press(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The word search as a user runs it: type the word, press "찾기",
// double-click the first headword of the list.
inline platform::ui::ScriptedResponder::Driver SearchAndPick(const QString& word, QStringList* seen = nullptr)
{
    return [word, seen](QDialog& dialog) {
        auto& dlg = static_cast<platform::ui::CDialog&>(dialog);
        dlg.Item<QComboBox>(CWordSearchDlg::IDC_WORD)->setEditText(word);
        dlg.Item<QPushButton>(CWordSearchDlg::IDC_FIND)->click();
        auto* list = dlg.Item<QListWidget>(CWordSearchDlg::IDC_WORD_LIST);
        if (seen)
            for (int row = 0; row < list->count(); ++row)
                *seen << list->item(row)->text();
        list->setCurrentRow(0);
        DoubleClick(list->viewport());
    };
}

// Notes the word field and the first headwords, then closes the dialog.
inline platform::ui::ScriptedResponder::Driver LookAndCancel(QString* word, QStringList* rows = nullptr)
{
    return [word, rows](QDialog& dialog) {
        auto& dlg = static_cast<platform::ui::CDialog&>(dialog);
        if (word)
            *word = dlg.Item<QComboBox>(CWordSearchDlg::IDC_WORD)->currentText();
        auto* list = dlg.Item<QListWidget>(CWordSearchDlg::IDC_WORD_LIST);
        if (rows)
            for (int row = 0; row < list->count(); ++row)
                *rows << list->item(row)->text();
        dialog.reject();
    };
}

// A viewer started in a folder of its own: settings file, lock folder and
// a scripted user that answers every prompt.
class ViewerTest : public ::testing::Test {
protected:
    // The application, as main() makes it, for this test alone.
    CSendaloApp theApp;

    void SetUp() override
    {
        m_iniPath = m_dir.File("sendalo.ini");
        ::setenv("SENDALO_INI", m_iniPath.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        theApp.ExitInstance();
        ::unsetenv("SENDALO_INI");
        EXPECT_TRUE(m_user.Problems().isEmpty()) << m_user.Problems().join("\n").toStdString();
    }

    bool Start(const QStringList& arguments = {}) { return theApp.InitInstance(arguments); }
    CMainFrame* Frame() const { return theApp.GetMainWnd(); }
    CSendaloView* View() const { return Frame() ? Frame()->GetActiveView() : nullptr; }
    QString Caption() const { return Frame()->GetWindowText(); }
    QString Text() const { return View()->toPlainText(); }

    QMenu* DictionaryMenu() const { return View()->GetDictionaryMenu(); }
    // (text, registry number) of the submenu's items; -1 for one that
    // carries no number (사전없음).
    std::vector<std::pair<QString, int>> DictionaryItems() const
    {
        std::vector<std::pair<QString, int>> items;
        for (QAction* action : DictionaryMenu()->actions())
            items.emplace_back(action->text(), CSendaloView::DictionaryNumberOf(action));
        return items;
    }
    // Chooses the item of dictionary number n in the submenu, as the user would.
    void ChooseDictionary(int n)
    {
        for (QAction* action : DictionaryMenu()->actions())
            if (CSendaloView::DictionaryNumberOf(action) == n) {
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no item for dictionary " << n;
    }
    QStringList CheckedItems() const
    {
        QStringList checked;
        for (QAction* action : DictionaryMenu()->actions())
            if (action->isChecked())
                checked << action->text();
        return checked;
    }
    // Chooses a menu item or presses a button, as the user would.
    void Command(int nID)
    {
        QAction* action = Frame()->FindCommand(nID);
        ASSERT_NE(action, nullptr) << nID;
        action->trigger();
    }
    int ModalRuns(const char* className) const
    {
        int runs = 0;
        for (const auto& record : m_user.Shown())
            if (record.kind == platform::ui::ScriptedResponder::Kind::Modal && record.className == className)
                ++runs;
        return runs;
    }

    // TempDir::Write relative to the test folder.
    std::string Write(const std::string& name, const std::string& bytes) const { return m_dir.Write(name, bytes); }

    TempDir m_dir;
    std::string m_iniPath;
    platform::ui::ScriptedResponder m_user;
};

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
