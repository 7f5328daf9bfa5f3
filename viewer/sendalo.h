// The viewer program: start-up, exit and the about box.
#pragma once

#include <QStringList>

#include <memory>
#include <string>

#include "viewer/apppaths.h"
#include "platform/singleinstance.h"
#include "platform/ui/dialog.h"

class ActivationServer;
class CMainFrame;
class CSendaloDoc;

inline constexpr const char* SENDALO_MUTEX_NAME = "MUTEX_SENDALO_BY_MIROTEL";

// The program makes one in main; it lives while the QApplication does.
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

    // Where a second start asks this viewer to come to the front; null when
    // it does not listen (no lock, or the socket could not be made).
    ActivationServer* GetActivationServer() const { return m_pActivation.get(); }
    // The main window to the front, restored when minimised.
    void BringToFront();

private:
    bool ProcessShellCommand(const QStringList& arguments);
    void BindCommands();

    void ListenForSecondStarts();

    std::unique_ptr<CSendaloDoc> m_pDocument;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<ActivationServer> m_pActivation;
};

class CAboutDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
};
