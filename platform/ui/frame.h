// A main window with a menu built from a template, commands by
// identifier, accelerators, and a status bar of a message pane and
// indicator panes. Used by both programs.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <functional>
#include <map>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;

namespace platform::ui {

struct MenuItem {
    int id = 0;             // 0 with an empty text: a separator
    QString text = {};      // "종료(&X)"
    QString prompt = {};    // "status bar text\ntool tip"; the first line shows while the item is hovered
    std::vector<MenuItem> popup = {}; // a popup when not empty
    bool checkable = false;
};

inline MenuItem MenuCommand(int id, const QString& text, const QString& prompt = {})
{
    return {id, text, prompt};
}
inline MenuItem MenuPopup(const QString& text, std::vector<MenuItem> items)
{
    return {0, text, {}, std::move(items)};
}
inline MenuItem MenuSeparator()
{
    return {};
}

struct CommandButton {
    int id = 0;         // 0: separator
    QString image = {}; // a resource path
    QString tip = {};
};

struct IndicatorPane {
    int id;
    QString text; // "CAP"
};

class FrameWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit FrameWindow(QWidget* parent = nullptr);
    ~FrameWindow() override;

    void SetMenu(const std::vector<MenuItem>& popups);
    QAction* Action(int id) const;
    QMenu* Popup(int position) const;
    // The bar SetMenu fills: the window's own, or the command bar's.
    QMenuBar* MenuBar() const;

    // A command bar as on a handheld: one fixed row at the top holding the
    // menu, then the buttons (icons without text). Call it before SetMenu.
    // An SVG image is drawn at iconSize; a tapTarget above 0 is each
    // button's least width and height. False when a button's image cannot
    // be loaded.
    bool CreateCommandBar(const QString& title, const std::vector<CommandButton>& buttons, QSize iconSize,
                          int tapTarget = 0);
    QToolBar* CommandBar() const { return m_commandBar; }
    // Actions code adds to this menu, each with its command as data, send
    // that command when chosen (one without data sends none); the items
    // SetMenu made send theirs once.
    void RouteMenuCommands(QMenu* menu);

    // Commands from the menu, accelerators and code. The frame itself
    // handles ID_APP_EXIT (close) and ID_VIEW_STATUS_BAR (show/hide) unless
    // a handler is bound to them.
    void BindCommand(int id, std::function<void()> handler);
    // Commands first to last, unless bound one by one, go to one handler.
    void BindCommandRange(int first, int last, std::function<void(int)> handler);
    bool SendCommand(int id);
    QAction* AddAccelerator(const QKeySequence& keys, int id);

    // Message pane showing idleText, then the indicator panes at the right.
    // Caps and Num Lock show their state where the platform tells it; until
    // then, and for the others, the pane shows its text.
    bool CreateStatusBar(const QString& idleText, const std::vector<IndicatorPane>& panes);
    QString IdleText() const { return m_idleText; }
    QLabel* MessagePane() const { return m_messagePane; }
    QLabel* IndicatorPaneLabel(int id) const;
    // The text the message pane shows now: a prompt or the idle text.
    QString StatusText() const;
    void SetMessageText(const QString& text);

    void ShowStatusBar(bool show);
    bool IsStatusBarShown() const;

    // Caption in the form "document - program".
    void SetDocumentTitle(const QString& title);

    // Under Wayland on a phone-sized screen (a phone shell), the window has
    // no title bar of Qt's: the shell's bar stands above it.
    static bool LeavesTitleBarToShell();

    // Makes the window hug its view and keep that size: no resizing, no
    // maximize box. A view larger than the screen scrolls in a window of
    // the screen's size.
    void ShrinkToFitAndFix();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The frame's border is known only once it shows: then the whole frame
    // is kept on the screen, as a dialog's is.
    void showEvent(QShowEvent* event) override;

private:
    QMenu* BuildPopup(const MenuItem& item);
    QAction* MakeAction(const MenuItem& item);
    void UpdateLockPanes(quint32 nativeModifiers);

    struct CommandRange {
        int first, last;
        std::function<void(int)> handler;
    };

    std::map<int, std::function<void()>> m_commands;
    std::vector<CommandRange> m_ranges;
    std::map<int, QAction*> m_actions;
    std::vector<QMenu*> m_popups;
    std::map<int, QLabel*> m_panes;
    std::map<int, QString> m_paneTexts;
    QLabel* m_messagePane = nullptr;
    QString m_idleText;
    QMenuBar* m_commandBarMenu = nullptr;
    QToolBar* m_commandBar = nullptr;
};

} // namespace platform::ui
