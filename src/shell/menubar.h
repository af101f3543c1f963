#pragma once
// The program's one menu model, MenuBar1: the File, Edit, Window and Help
// menus with their items, built once. Every window gets its own QMenuBar
// built from it; all of them show the same QAction of each item, so an
// item's caption, check mark, visibility and enabled state are the same in
// every window, and an entry appended to the Window menu shows in every bar.
//
// Commands reach handlers by item name: the item's own action event first
// (Window-menu entries), then the handler the front window registered for
// the name, then the application's handler; the editing commands without a
// handler act on the focused text control, and the quit item quits.
//
// An item is enabled only while it can act. Each time the menus are
// prepared (a menu opens, the front window or the focused control changes,
// the focused text or the clipboard changes) every auto-enabled item is
// enabled when it has its own action, a handler of the front window or of
// the application, is the quit item, or is an editing command the focused
// text control can carry out now; then the front window's enabling event
// and the application's run and may change that.
#include <QObject>
#include <QString>
#include <QKeySequence>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace shell {

class MenuItem : public QObject {
    Q_OBJECT
public:
    enum class Kind { Plain, Separator, Quit, Preferences, About };

    // A separator is an item whose caption is "-". Shortcuts are written
    // in the form "Cmd+O" / "Cmd+Shift+O"; the command key is Ctrl here.
    MenuItem(std::string name, const QString& text, std::string shortcut = {}, Kind kind = Kind::Plain);
    ~MenuItem() override;

    const std::string& Name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    QString Text() const { return text_; }
    void setText(const QString& text);
    const std::string& Shortcut() const { return shortcut_; }
    QKeySequence KeySequence() const;
    Kind kind() const { return kind_; }
    bool isSeparator() const { return kind_ == Kind::Separator; }

    bool AutoEnabled = true;
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool Checked() const { return checked_; }
    void setChecked(bool c);
    // The picture of the on state: the check mark (false) or the diamond of
    // a minimised window (true).
    bool diamondOnState() const { return diamond_; }
    void setDiamondOnState(bool d);

    // The entry's number where the item stands for a window (WinDoc).
    int64_t Index = 0;

    // Items of a menu (positions from 0, separators and hidden items
    // included).
    int Count() const { return int(children_.size()); }
    MenuItem* Item(int position) const;
    void Append(std::unique_ptr<MenuItem> item);
    // The first item of that name anywhere below this one.
    MenuItem* Child(const std::string& name) const;
    MenuItem* parentMenu() const { return parent_; }

    // The item's own action event; true when it handled the command.
    virtual bool Event_Action() { return false; }
    // Whether the item carries an action event of its own (kept enabled).
    virtual bool HasOwnAction() const { return false; }

    // The one action of the item, shown by every window's menu bar.
    QAction* action() const { return action_; }

signals:
    void appended(shell::MenuItem* item);

private:
    void sync();
    friend class MenuBar1;

    std::string name_;
    QString text_;
    std::string shortcut_;
    Kind kind_;
    bool visible_ = true, enabled_ = true, checked_ = false, diamond_ = false;
    MenuItem* parent_ = nullptr;
    QAction* action_ = nullptr;
    std::vector<std::unique_ptr<MenuItem>> children_;
};

class MenuBar1 : public MenuItem {
    Q_OBJECT
public:
    using Handler = std::function<bool()>;
    using Enabler = std::function<void()>;

    // The single instance, built on first use (File, Edit, Window, Help).
    static MenuBar1& Instance();
    static bool Exists();
    // Forgets the instance (tests start afresh); bars built from it lose
    // their items.
    static void Reset();

    // A menu bar for one window, showing this model.
    QMenuBar* NewMenuBar(QWidget* window);

    // A window's handler for an item name; forgotten when the window goes.
    void AddHandler(QWidget* window, const std::string& itemName, Handler handler);
    void RemoveHandlers(QWidget* window);
    // An application-level handler for an item name.
    void AddApplicationHandler(const std::string& itemName, Handler handler);
    // A window's menu-enabling event, run while the window is in front;
    // forgotten when the window goes.
    void AddEnabler(QWidget* window, Enabler enabler);

    // Prepares every item for `front` (the front window; nullptr: none).
    void EnableMenuItems(QWidget* front);

    // Carries out the command of the named item with `front` as the front
    // window; true when something handled it.
    bool Dispatch(const std::string& itemName, QWidget* front);
    bool DispatchItem(MenuItem* item, QWidget* front);

    // The four menu builders.
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();

private:
    MenuBar1();
    void Constructor();
    bool canAct(const MenuItem* item, QWidget* window, QWidget* focus) const;
    void enableItems(MenuItem* menu, QWidget* window, QWidget* focus);
    void watchWindow(QWidget* window);
    // Follows the focused control and the front window (see the file's top).
    void followFocus(QWidget* now);
    void refreshLater();

    std::map<QWidget*, std::map<std::string, Handler>> windowHandlers_;
    std::map<QWidget*, Enabler> windowEnablers_;
    std::map<std::string, Handler> appHandlers_;
    std::vector<QMetaObject::Connection> focusConnections_;
    bool refreshPending_ = false;
};

// The items other parts of the program change, looked up by name in the
// menu bar (nullptr when it holds no such item).
MenuItem* Win();
MenuItem* WinData();
MenuItem* WinExch();
MenuItem* FileClose();
MenuItem* AppleAbout();

// Binds the application's six menu commands by item name.
void _ApplicationAddMenuHandlers();

// The quit item's action. Every window with unsaved changes asks first; a
// window kept by its answer stops the quit with every window open. Then the
// windows close (an open sheet that refuses, such as a running folder copy,
// stops it too) and the program quits through the application's close
// sequence.
void QuitApplication();
// Whether `window` answered its question for the quit now closing the
// windows: its close then asks nothing more.
bool QuitAnswered(const QWidget* window);

// The framework's editing command of that name (EditUndo, EditCut, EditCopy,
// EditPaste, EditClear, EditSelectAll) on a text control; false when the
// widget is no text control or the name no editing command.
bool RunStandardEditCommand(const std::string& itemName, QWidget* target);
// Whether that editing command would act on `target` now: undo when the
// control has something to undo, cut and delete on a selection, copy on a
// selection (not in a password field), paste with text on the clipboard,
// select-all when there is text. A read-only control copies and selects
// only; no text control: false.
bool StandardEditCommandEnabled(const std::string& itemName, const QWidget* target);

} // namespace shell
