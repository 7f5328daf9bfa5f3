// The viewer's peak memory with a dictionary open and searched, so that runs
// on dictionaries of different sizes can be compared (viewer_memory.sh).
//
//   viewer_memory DATA.sdd HANGUL_WORD ASCII_WORD [--grab DIR]
//
// The two words are headwords of the dictionary. The program registers the
// dictionary in a settings file of its own (SENDALO_INI, in a temporary
// folder that also holds the single-instance lock), starts the viewer as
// main() does, and plays a user on the offscreen platform: choose the
// dictionary from the menu, search in the dialog that opens (the words, and
// words that are not there), scroll the list, double-click an entry, step
// through the history and the neighbouring entries, and search again from
// the command bar. Each step is checked, so that a run whose script went
// wrong does not count. Then it prints the peak resident set size
// (getrusage) and exits 0, or 1 when a check failed.
//
// --grab DIR writes pictures of the dialog and the main window (not for
// measured runs).
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "viewer/mainfrm.h"
#include "viewer/register.h"
#include "viewer/resource.h"
#include "viewer/sendalo.h"
#include "viewer/sendaloview.h"
#include "platform/ui/application.h"
#include "tests/support/scripted_responder.h"
#include "viewer/search/wordsearchdlg.h"

namespace {

using platform::ui::ScriptedResponder;

int g_failures = 0;
int g_checks = 0;
QString g_grabDir;

void Check(bool ok, const std::string& what)
{
    ++g_checks;
    if (!ok) {
        ++g_failures;
        std::fprintf(stderr, "viewer_memory: check failed: %s\n", what.c_str());
    }
}

std::string U8(const QString& text)
{
    return text.toStdString();
}

void Grab(QWidget* widget, const char* name)
{
    if (g_grabDir.isEmpty() || !widget)
        return;
    // Layouts and polish still queued would be missing from the picture.
    QCoreApplication::processEvents();
    QDir().mkpath(g_grabDir);
    widget->grab().save(g_grabDir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The search dialog's controls, as the user sees them.
struct Dialog {
    explicit Dialog(QDialog& d) : dlg(static_cast<platform::ui::CDialog&>(d)) {}
    QComboBox* Word() const { return dlg.Item<QComboBox>(CWordSearchDlg::IDC_WORD); }
    QPushButton* Find() const { return dlg.Item<QPushButton>(CWordSearchDlg::IDC_FIND); }
    QListWidget* List() const { return dlg.Item<QListWidget>(CWordSearchDlg::IDC_WORD_LIST); }
    QScrollBar* Bar() const { return dlg.Item<QScrollBar>(CWordSearchDlg::IDC_SCROLL); }
    QString Row(int row) const { return row < List()->count() ? List()->item(row)->text() : QString(); }
    int EntryAt(int row) const { return row < List()->count() ? List()->item(row)->data(Qt::UserRole).toInt() : -1; }

    void Search(const QString& word)
    {
        Word()->setEditText(word);
        Find()->click();
    }
    // A present word heads the list; an absent one does not, and its
    // neighbours fill it.
    void SearchPresent(const QString& word)
    {
        Search(word);
        Check(Row(0).trimmed().compare(word, Qt::CaseInsensitive) == 0,
              "found " + U8(word) + " (list starts with " + U8(Row(0)) + ")");
    }
    void SearchAbsent(const QString& word)
    {
        Search(word);
        Check(List()->count() > 0 && Row(0).trimmed() != word, "neighbours of " + U8(word));
    }
    // A scroll bar action as a key or a click on the bar gives it; the list
    // reloads once the movement has ended.
    void Scroll(QAbstractSlider::SliderAction action, int expectedFirst, const char* what)
    {
        Bar()->triggerAction(action);
        QCoreApplication::processEvents();
        Check(Bar()->value() == expectedFirst && EntryAt(0) == expectedFirst,
              std::string(what) + ": first entry " + std::to_string(EntryAt(0)) + ", expected " +
                  std::to_string(expectedFirst));
    }
    // Ends the dialog with the entry in this row.
    int Pick(int row)
    {
        const int entry = EntryAt(row);
        QListWidget* list = List();
        list->setCurrentRow(row);
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QMouseEvent press(QEvent::MouseButtonDblClick, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &press);
        Check(!dlg.isVisible(), "the double-click ended the dialog");
        return entry;
    }

    platform::ui::CDialog& dlg;
};

// The application, as main() makes it; it lives while the session runs.
CSendaloApp* g_app = nullptr;

CMainFrame* MainWindow()
{
    return g_app ? g_app->GetMainWnd() : nullptr;
}

void Command(int nID)
{
    QAction* action = MainWindow() ? MainWindow()->FindCommand(nID) : nullptr;
    Check(action != nullptr, "command " + std::to_string(nID));
    if (action)
        action->trigger();
}

CSendaloView* View()
{
    return MainWindow() ? MainWindow()->GetActiveView() : nullptr;
}

// The dictionary menu's item of dictionary n, chosen.
void ChooseDictionary(int n)
{
    QAction* item = nullptr;
    if (View() && View()->GetDictionaryMenu())
        for (QAction* action : View()->GetDictionaryMenu()->actions())
            if (CSendaloView::DictionaryNumberOf(action) == n)
                item = action;
    Check(item != nullptr, "dictionary " + std::to_string(n) + " in the menu");
    if (item)
        item->trigger();
}

void ExpectEntry(int entry, const char* what)
{
    CSendaloView* view = View();
    const int shown = view ? view->GetCurEntry() : -2;
    Check(shown == entry && !view->toPlainText().isEmpty(),
          std::string(what) + ": entry " + std::to_string(shown) + ", expected " + std::to_string(entry));
}

// The user's session with the viewer. Runs inside the application's event
// loop, as the menu commands of a real session do.
void Session(const QString& hangul, const QString& ascii)
{
    ScriptedResponder user;
    // Absent words: an additional Hangul syllable, which the generated texts
    // never hold, and letters no headword ends with.
    const QString hangulAbsent = hangul + QString::fromUtf8("뷁");
    const QString asciiAbsent = ascii + QStringLiteral("qzxqzx");
    int picked = -1;

    user.Drive([&](QDialog& d) {
        Dialog dlg(d);
        dlg.SearchPresent(hangul);
        Grab(&d, "search_hangul");
        dlg.SearchPresent(ascii);
        dlg.SearchAbsent(hangulAbsent);
        dlg.SearchAbsent(asciiAbsent);
        dlg.SearchAbsent(QStringLiteral("a"));

        const int max = dlg.Bar()->maximum();
        const int page = dlg.Bar()->pageStep();
        const int from = dlg.Bar()->value();
        const int down = max - from < page ? max : from + page;
        dlg.Scroll(QAbstractSlider::SliderPageStepAdd, down, "page down");
        dlg.Scroll(QAbstractSlider::SliderPageStepAdd, max - down < page ? max : down + page, "page down");
        const int at = dlg.Bar()->value();
        dlg.Scroll(QAbstractSlider::SliderPageStepSub, at < page ? 0 : at - page, "page up");
        dlg.Scroll(QAbstractSlider::SliderToMaximum, max, "bottom");
        Grab(&d, "search_bottom");
        dlg.Scroll(QAbstractSlider::SliderToMinimum, 0, "top");

        dlg.SearchPresent(hangul);
        picked = dlg.Pick(0);
    });
    ChooseDictionary(0);
    Check(View() && View()->IsDicOpen(), "the dictionary is open");
    ExpectEntry(picked, "picked in the first search");
    Grab(MainWindow(), "main_entry");

    // The history: picked; next, previous (picked again), back, forward.
    const int first = picked;
    Command(ID_NEXT_ENTRY);
    ExpectEntry(first + 1, "next");
    Command(ID_PREV_ENTRY);
    ExpectEntry(first, "previous");
    Command(ID_GO_BACK);
    ExpectEntry(first + 1, "back");
    Command(ID_GO_FORWARD);
    ExpectEntry(first, "forward");

    // More searches from the command bar.
    user.Drive([&](QDialog& d) {
        Dialog dlg(d);
        dlg.SearchPresent(ascii);
        picked = dlg.Pick(0);
    });
    Command(ID_WORD_SEARCH);
    ExpectEntry(picked, "picked by the ASCII search");

    user.Drive([&](QDialog& d) {
        Dialog dlg(d);
        dlg.SearchAbsent(hangulAbsent);
        dlg.SearchAbsent(asciiAbsent);
        d.reject();
    });
    const int before = View() ? View()->GetCurEntry() : -2;
    Command(ID_WORD_SEARCH);
    ExpectEntry(before, "cancelled search keeps the entry");

    user.Drive([&](QDialog& d) {
        Dialog dlg(d);
        dlg.SearchPresent(hangul);
        const int from = dlg.Bar()->value();
        dlg.Scroll(QAbstractSlider::SliderSingleStepAdd, std::min(from + 1, dlg.Bar()->maximum()), "line down");
        picked = dlg.Pick(1);
    });
    Command(ID_WORD_SEARCH);
    ExpectEntry(picked, "picked after a line down");

    Command(ID_GO_BACK);
    Command(ID_GO_BACK);
    Command(ID_GO_FORWARD);
    Command(ID_NEXT_ENTRY);
    Command(ID_PREV_ENTRY);
    Check(View() && View()->GetCurEntry() >= 0 && !View()->toPlainText().isEmpty(), "an entry at the end");

    for (const QString& problem : user.Problems())
        Check(false, "scripted user: " + U8(problem));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--grab") == 0)) {
        std::fprintf(stderr, "usage: viewer_memory DATA.sdd HANGUL_WORD ASCII_WORD [--grab DIR]\n");
        return 2;
    }
    if (argc == 6)
        g_grabDir = QString::fromUtf8(argv[5]);
    const QString hangul = QString::fromUtf8(argv[2]);
    const QString ascii = QString::fromUtf8(argv[3]);

    // The settings file and the lock live in a folder of this run, so that
    // neither another viewer nor an earlier run is in the way.
    std::string folder = (std::filesystem::temp_directory_path() / "viewer_memory.XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string ini = folder + "/sendalo.ini";
    ::setenv("SENDALO_INI", ini.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string report;
    if (RegisterDictionary("bench", argv[1], platform::FromUtf8(ini), report) != RegisterOutcome::Registered) {
        std::fprintf(stderr, "viewer_memory: %s\n", report.c_str());
        std::filesystem::remove_all(folder);
        return 2;
    }

    // As main() does, with the event loop running the session.
    int rc = 1;
    {
        int qtArgc = 1;
        auto app = platform::ui::StartApplication(qtArgc, argv, QString::fromUtf8("센달로"));
        CSendaloApp theApp;
        g_app = &theApp;
        if (theApp.InitInstance({})) {
            QTimer::singleShot(0, [&] {
                Session(hangul, ascii);
                QCoreApplication::quit();
            });
            rc = app->exec();
        } else {
            Check(false, "the viewer started");
        }
        theApp.ExitInstance();
        g_app = nullptr;
    }

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::filesystem::remove_all(folder);
    std::printf("peak_rss_kb %ld\nchecks %d\nfailed %d\n", usage.ru_maxrss, g_checks, g_failures);
    return rc == 0 && g_failures == 0 ? 0 : 1;
}
