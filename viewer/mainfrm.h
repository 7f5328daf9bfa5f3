// The main window: a command bar that carries the menu "센달로" and the five
// navigation buttons, and the entry view filling the rest.
#pragma once

#include <QMainWindow>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class CSendaloView;

// Makes the program's images (":/sendalo/...") available.
void InitSendaloResources();

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creates the window from resource 128: caption, menu, command bar and
    // the entry view. False if the command bar could not be made.
    bool LoadFrame();

    // The menu of resource 128 (its popup 0 is "센달로").
    QMenuBar* GetMenu() const { return m_pMenu; }
    QToolBar* GetCommandBar() const { return m_pCommandBar; }
    CSendaloView* GetActiveView() const { return m_pView; }

    // Routes a command as the class library does: the view first, then the
    // application. False when nothing handles it.
    bool OnCommand(int nID);

    void SetWindowText(const QString& text) { setWindowTitle(text); }
    QString GetWindowText() const { return windowTitle(); }

    // Appends a string item with a command to a menu; choosing it sends the
    // command to the main window.
    static QAction* AppendCommand(QMenu* menu, const QString& text, int nID);
    // The menu or command-bar action of a command, or null.
    QAction* FindCommand(int nID) const;

protected:
    bool PreCreateWindow();
    int OnCreate();

private:
    void LoadMenu();
    QAction* NewCommand(const QString& text, int nID);

    QMenuBar* m_pMenu = nullptr;
    QToolBar* m_pCommandBar = nullptr;
    CSendaloView* m_pView = nullptr;
};
