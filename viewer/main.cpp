// sendalo: the dictionary viewer.
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/version.h"
#include "viewer/apppaths.h"
#include "platform/cleanup.h"
#include "platform/program.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "viewer/register.h"
#include "viewer/sendalo.h"
#include "platform/ui/application.h"

namespace {

// Goes to stdout when asked for with --help and to stderr after a usage error, so that a script's
// captured output holds no complaint.
const char USAGE[] =
    "usage: sendalo [FILE]\n"
    "       sendalo --open NAME [WORD]\n"
    "       sendalo --register NAME DATA.sdd\n"
    "       sendalo --list\n"
    "       sendalo --unregister NAME\n"
    "       sendalo --settings-path\n"
    "       sendalo --version\n"
    "\n"
    "Without arguments the viewer opens; choose a dictionary from the menu\n"
    "\"사전선택\". A FILE (code page 949 text) is shown in the view.\n"
    "\n"
    "  --open NAME [WORD]        open the viewer on the registered dictionary\n"
    "                            NAME, showing the entry of WORD (the first\n"
    "                            headword at or after it) when given\n"
    "  --register NAME DATA.sdd  register the dictionary DATA.sdd (its index\n"
    "                            DATA.sdx beside it) under NAME in the settings\n"
    "                            file, or update the one of that name; no window\n"
    "  --list                    print the registered dictionaries in the order of\n"
    "                            the menu: name, data file and index file, with a\n"
    "                            tab between them\n"
    "  --unregister NAME         remove the dictionary NAME from the settings file\n"
    "                            (its files stay)\n"
    "  --settings-path           print the settings file the viewer uses\n"
    "  --version                 print the version\n"
    "  --help                    this text\n"
    "\n"
    "The settings file is $XDG_CONFIG_HOME/sendalo/sendalo.ini (by default\n"
    "~/.config/sendalo/sendalo.ini), or a sendalo.ini already beside the\n"
    "program (a portable copy); $SENDALO_INI names another one. The viewer\n"
    "never makes one in its own folder. --register and --unregister change it\n"
    "under its lock (the file with .lock added), and never save over a settings\n"
    "file that could not be read.\n"
    "\n"
    "One viewer runs at a time per user: its lock file lies in $XDG_RUNTIME_DIR,\n"
    "else in ${TMPDIR:-/tmp}/sendalo-UID, else (when another user has taken\n"
    "that name) in ${XDG_CACHE_HOME:-~/.cache}/sendalo. A second start brings\n"
    "the running window to the front (through a socket beside the lock) and\n"
    "says that it runs.\n"
    "\n"
    "Exit codes: 0 done, 1 the registration, the removal or the listing failed\n"
    "(the message says why; also a NAME that is not registered), 2 a usage error.\n";

// The exit codes of --register: 0 registered, 1 it failed (usage errors,
// 2, are main's).
int ExitCode(RegisterOutcome outcome)
{
    // No default label, so that a compiler which warns of unhandled enumerators points here when
    // an outcome is added.
    switch (outcome) {
    case RegisterOutcome::Registered:
        return 0;
    case RegisterOutcome::NotKept:
    case RegisterOutcome::FileMissing:
    case RegisterOutcome::CountAtMaximum:
    case RegisterOutcome::OutOfMemory:
    case RegisterOutcome::SettingsUnreadable:
    case RegisterOutcome::SettingsNotSaved:
        break;
    }
    return 1;
}

int ExitCode(UnregisterOutcome outcome)
{
    return outcome == UnregisterOutcome::Unregistered ? 0 : 1;
}

int ExitCode(ListOutcome outcome)
{
    return outcome == ListOutcome::Listed ? 0 : 1;
}

// The one place where the options below get their settings file, so --list, --register and
// --unregister work on the very file that --settings-path prints.
std::u16string SettingsPath()
{
    return SettingsPathFor(ProgramFolderOf(platform::FromUtf8(platform::ExecutablePath())));
}

} // namespace

// Runs in two stages: options that start with "--", apart from a well-formed --open, are answered
// and return before any Qt object exists; everything else starts the application and the window.
// Wrong usage gives 2 in either stage.
int main(int argc, char** argv)
{
    // A save interrupted by a signal leaves no temporary file, nor a lock.
    platform::RemoveFilesOnSignals();
    // Options that need no window, so that scripts run them without a display.
    const bool opensDictionary = argc >= 3 && argc <= 4 && std::strcmp(argv[1], "--open") == 0;
    // Reading argv[1][1] is within bounds because argv[1][0] is already known to be '-', so at
    // worst it is the terminating null. An --open with no name, or with more than NAME and WORD,
    // fails the test above and so comes in here, to end at the usage text. An option with a single
    // dash passes by and is left to Qt.
    if (argc >= 2 && argv[1][0] == '-' && argv[1][1] == '-' && !opensDictionary) {
        const std::string option = argv[1];
        // Answered whatever follows it; the other options demand their exact argument count, and a
        // wrong one, as in "--list x", falls through to the usage error below.
        if (option == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (option == "--version" && argc == 2) {
            std::fputs(VersionText("sendalo").c_str(), stdout);
            return 0;
        }
        if (option == "--settings-path" && argc == 2) {
            std::printf("%s\n", platform::ToUtf8(SettingsPath()).c_str());
            return 0;
        }
        // argc counts the program's name and the option too, so NAME and DATA.sdd make 4.
        if (option == "--register" && argc == 4) {
            std::string report;
            const RegisterOutcome outcome = RegisterDictionary(argv[2], argv[3], SettingsPath(), report);
            std::fprintf(outcome == RegisterOutcome::Registered ? stdout : stderr, "sendalo: %s\n", report.c_str());
            return ExitCode(outcome);
        }
        if (option == "--list" && argc == 2) {
            std::string listing, report;
            const ListOutcome outcome = ListDictionaries(SettingsPath(), listing, report);
            // Only dictionaries go to stdout. With none registered it stays empty, the notice goes
            // to stderr and the exit code is still 0.
            std::fputs(listing.c_str(), stdout);
            if (!report.empty())
                std::fprintf(stderr, "sendalo: %s\n", report.c_str());
            // stdout is buffered, so a full disk or a closed pipe may show only at the flush;
            // without this check a script would take a cut-off listing for a whole one.
            if (std::fflush(stdout) != 0)
                return 1; // a listing nobody got
            return ExitCode(outcome);
        }
        if (option == "--unregister" && argc == 3) {
            std::string report;
            const UnregisterOutcome outcome = UnregisterDictionary(argv[2], SettingsPath(), report);
            std::fprintf(outcome == UnregisterOutcome::Unregistered ? stdout : stderr, "sendalo: %s\n",
                         report.c_str());
            return ExitCode(outcome);
        }
        std::fputs(USAGE, stderr);
        return 2;
    }

    auto app = platform::ui::StartApplication(argc, argv, QString::fromUtf8("센달로"));
    // One FILE at most (Qt has taken its own options by now): of two, one
    // would be dropped without a word. "--open NAME [WORD]" is checked above.
    if (QApplication::arguments().size() > 2 && !opensDictionary) {
        // The list holds the program's name as well, so one FILE makes 2, while "sendalo a.txt
        // b.txt" makes 3 and ends here.
        std::fputs(USAGE, stderr);
        return 2;
    }
    // After the QApplication, so that its windows go first.
    CSendaloApp sendalo;
    // Stays 1 when InitInstance fails, as the event loop is then never entered. ExitInstance runs
    // in both cases.
    int rc = 1;
    // mid(1) drops the program's name, so InitInstance sees FILE, or --open and what follows it,
    // from index 0.
    if (sendalo.InitInstance(QApplication::arguments().mid(1)))
        rc = app->exec();
    sendalo.ExitInstance();
    return rc;
}
