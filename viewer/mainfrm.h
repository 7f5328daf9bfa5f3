// The main window: a command bar that carries the menu "센달로" and the five
// navigation buttons, and the entry view filling the rest.
#pragma once

#include <QKeySequence>

#include "platform/ui/frame.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class CSendaloView;

// The main window's keys for the command bar's commands.
struct NavigationKey {
    QKeySequence keys;
    int nID;
};
extern const NavigationKey NAVIGATION_KEYS[5];

// Makes the program's images (":/sendalo/...") available.
void InitSendaloResources();

class CMainFrame : public platform::ui::FrameWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Creates the window from resource 128: caption, command bar, menu and
    // the entry view, which gets the dictionary submenu and sets the caption.
    // False if the command bar could not be made.
    bool LoadFrame();

    // The menu of resource 128 (its popup 0 is "센달로").
    QMenuBar* GetMenu() const { return MenuBar(); }
    QToolBar* GetCommandBar() const { return CommandBar(); }
    CSendaloView* GetActiveView() const { return m_pView; }
    // "사전선택", the submenu at position 0 of the popup "센달로".
    QMenu* GetDictionaryMenu() const { return m_pDictionaryMenu; }

    void SetWindowText(const QString& text) { setWindowTitle(text); }
    QString GetWindowText() const { return windowTitle(); }

    // The menu, command-bar or accelerator action of a command, or null.
    QAction* FindCommand(int nID) const;

protected:
    bool PreCreateWindow();
    int OnCreate();

private:
    void LoadMenu();

    QMenu* m_pDictionaryMenu = nullptr;
    CSendaloView* m_pView = nullptr;
};
