// The viewer program: start-up, exit and the about box.
#pragma once

#include <QStringList>

#include <memory>
#include <string>

#include "singleinstance.h"
#include "ui/dialog.h"

class CMainFrame;
class CSendaloDoc;

// The folder of the running executable, without a trailing '/'.
extern std::u16string g_strAppDir;
// The settings file; set once at start-up.
extern std::u16string g_strIniPath;

inline constexpr const char* SENDALO_MUTEX_NAME = "MUTEX_SENDALO_BY_MIROTEL";

class CSendaloApp {
public:
    CSendaloApp();
    ~CSendaloApp();
    CSendaloApp(const CSendaloApp&) = delete;
    CSendaloApp& operator=(const CSendaloApp&) = delete;

    // Start-up with the command line less the program name: an optional
    // file whose text the view shows. False: the program ends.
    bool InitInstance(const QStringList& arguments);
    // Closes the window (the view closes its files) and lets the lock go.
    int ExitInstance();

    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();

    CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
    CSendaloDoc* GetDocument() const { return m_pDocument.get(); }

    // The single-instance lock; held from start-up to exit.
    std::unique_ptr<platform::SingleInstance> m_hMutex;

private:
    bool ProcessShellCommand(const QStringList& arguments);

    std::unique_ptr<CSendaloDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
};

extern CSendaloApp theApp;

inline CMainFrame* AfxGetMainWnd()
{
    return theApp.GetMainWnd();
}

class CAboutDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
