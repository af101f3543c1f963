/*
 * Builds the application's menu model as a tree of MenuItem objects, each owning one QAction,
 * under a single MenuBar1 root that holds the File, Edit, Window and Help menus. Every window's
 * QMenuBar shows those same actions, so one enabling pass updates all bars. A chosen item goes to
 * DispatchItem, which tries the item's own action, then the front window's handler, then the
 * application handler, then Quit, then the standard edit commands on the focus widget; canAct
 * enables items by the same order. QuitApplication closes modal dialogs, asks every changed
 * window, lets the application write its settings, and only then closes the windows.
 */
#include "shell/menubar.h"

#include "shell/converterwindows.h"

#include "shell/app.h"
#include "shell/windows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygonF>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace shell {

namespace {

// The one process-wide bar: Instance creates it, Reset deletes it and clears this pointer.
MenuBar1*& instance() {
    static MenuBar1* bar = nullptr;
    return bar;
}

// The mark of a minimised window's item.
QIcon diamondIcon() {
    // Drawn once, on first use, in the window-text colour of that moment; later palette changes do
    // not redraw it.
    static QIcon icon;
    if (icon.isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QApplication::palette().color(QPalette::WindowText));
        // A diamond with points 5 pixels from the centre (8, 8), inside the 16 by 16 pixmap.
        p.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(13, 8), QPointF(8, 13), QPointF(3, 8)}));
        p.end();
        icon = QIcon(pm);
    }
    return icon;
}

// Only Quit, Preferences and About get a role; the platform may move items with a role to its own
// place, such as the application menu on macOS.
QAction::MenuRole roleOf(MenuItem::Kind kind) {
    switch (kind) {
    case MenuItem::Kind::Quit: return QAction::QuitRole;
    case MenuItem::Kind::Preferences: return QAction::PreferencesRole;
    case MenuItem::Kind::About: return QAction::AboutRole;
    default: return QAction::NoRole;
    }
}

} // namespace

// ---- MenuItem ---------------------------------------------------------------

MenuItem::MenuItem(std::string name, const QString& text, std::string shortcut, Kind kind)
    : name_(std::move(name)), text_(text), shortcut_(std::move(shortcut)), kind_(kind) {
    // A caption of "-" makes any item a separator whatever kind was asked for, as with
    // addItem(..., "UntitledMenu1", "-").
    if (text_ == "-") kind_ = Kind::Separator;
    // Parented to the item, so the action is deleted with it.
    action_ = new QAction(this);
    action_->setObjectName(QString::fromStdString(name_));
    action_->setSeparator(kind_ == Kind::Separator);
    action_->setMenuRole(roleOf(kind_));
    // The shortcut is set only here; later changes to the text or state leave it as it is.
    if (kind_ != Kind::Separator) action_->setShortcut(KeySequence());
    sync();
    // The handler goes to the window that is active when the item is chosen; with no MenuBar1 the
    // trigger does nothing.
    QObject::connect(action_, &QAction::triggered, this, [this] {
        // The model holds the check marks; undo any toggle of the action.
        sync();
        if (MenuBar1::Exists()) MenuBar1::Instance().DispatchItem(this, QApplication::activeWindow());
    });
}

MenuItem::~MenuItem() = default;

QKeySequence MenuItem::KeySequence() const {
    // No shortcut string gives an empty sequence, so the action has no key.
    if (shortcut_.empty()) return {};
    QString s = QString::fromStdString(shortcut_);
    // "Cmd+Shift+O" becomes "Ctrl+Shift+O" before parsing; on macOS Qt maps Ctrl to the Command
    // key.
    s.replace("Cmd", "Ctrl");
    return QKeySequence(s, QKeySequence::PortableText);
}

void MenuItem::setText(const QString& text) {
    text_ = text;
    sync();
}

void MenuItem::setVisible(bool v) {
    visible_ = v;
    sync();
}

void MenuItem::setEnabled(bool e) {
    // Menus are prepared often: touch the action only on a change.
    if (enabled_ == e) return;
    enabled_ = e;
    if (action_) action_->setEnabled(e);
}

void MenuItem::setChecked(bool c) {
    checked_ = c;
    sync();
}

void MenuItem::setDiamondOnState(bool d) {
    diamond_ = d;
    sync();
}

void MenuItem::sync() {
    if (!action_) return;
    // A separator's "-" caption names it in the model only; shown, it would
    // turn the line into a titled section.
    action_->setText(isSeparator() ? QString() : text_);
    action_->setVisible(visible_);
    action_->setEnabled(enabled_);
    // A check mark and the diamond never show together: checked with diamond shows only the icon,
    // checked alone shows a check mark, unchecked shows neither.
    bool check = checked_ && !diamond_;
    action_->setCheckable(check);
    action_->setChecked(check);
    action_->setIcon(checked_ && diamond_ ? diamondIcon() : QIcon());
}

MenuItem* MenuItem::Item(int position) const {
    // Positions outside 0 to Count()-1 answer null.
    if (position < 0 || position >= Count()) return nullptr;
    return children_[size_t(position)].get();
}

void MenuItem::Append(std::unique_ptr<MenuItem> item) {
    // The parent takes ownership; the appended signal lets menus already built from this item add
    // the new action.
    item->parent_ = this;
    MenuItem* raw = item.get();
    children_.push_back(std::move(item));
    emit appended(raw);
}

MenuItem* MenuItem::Child(const std::string& name) const {
    // Depth-first in child order: a match among a child's descendants is found before the child's
    // later siblings, and this item's own name is not compared.
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (MenuItem* found = c->Child(name)) return found;
    }
    return nullptr;
}

// ---- MenuBar1 ---------------------------------------------------------------

MenuBar1::MenuBar1() : MenuItem("MenuBar1", QString()) {
    // Without a QApplication no signals are watched, and menus are enabled only when they are
    // about to show.
    if (!qApp) return;
    // A focus change moves the text watching to the new focus widget and schedules a refresh.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        followFocus(now);
        refreshLater();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { refreshLater(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { refreshLater(); });
}

MenuBar1& MenuBar1::Instance() {
    // Created on first use and filled with all four menus before it is returned.
    if (!instance()) {
        instance() = new MenuBar1();
        instance()->Constructor();
    }
    return *instance();
}

bool MenuBar1::Exists() { return instance() != nullptr; }

void MenuBar1::Reset() {
    // Deleting the bar deletes its items and their actions, which Qt removes from every menu
    // showing them; the next Instance builds a fresh bar.
    delete instance();
    instance() = nullptr;
}

void MenuBar1::Constructor() {
    // The call order is the order of the menus in every bar: File, Edit, Window, Help.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

namespace {

void addMenu(MenuBar1& bar, const char* name, const char* caption) {
    bar.Append(std::make_unique<MenuItem>(name, QString::fromUtf8(caption)));
}

void addItem(MenuBar1& bar, const char* menu, const char* name, const char* caption,
             const char* shortcut = "", MenuItem::Kind kind = MenuItem::Kind::Plain) {
    // An item for a menu name that does not exist is dropped without notice.
    MenuItem* m = bar.Child(menu);
    if (m) m->Append(std::make_unique<MenuItem>(name, QString::fromUtf8(caption), shortcut, kind));
}

} // namespace

void MenuBar1::Untitled0() {
    addMenu(*this, "File", "ファイル");
    addItem(*this, "File", "FileOpenText", "テキストを開く...", "Cmd+O");
    addItem(*this, "File", "FileOpenDoc", "書類を開く...", "Cmd+Shift+O");
    addItem(*this, "File", "FileClose", "閉じる", "Cmd+W");
    addItem(*this, "File", "FileSaveText", "テキストに書き出し...", "Cmd+T");
    // Quit kind: enabled always and, when no handler takes it, it runs QuitApplication.
    addItem(*this, "File", "FileQuit", "終了", "Cmd+Q", Kind::Quit);
}

void MenuBar1::Untitled1() {
    addMenu(*this, "EditMenu", "編集");
    addItem(*this, "EditMenu", "EditUndo", "取り消し", "Cmd+Z");
    addItem(*this, "EditMenu", "UntitledMenu1", "-");
    addItem(*this, "EditMenu", "EditCut", "カット", "Cmd+X");
    addItem(*this, "EditMenu", "EditCopy", "コピー", "Cmd+C");
    addItem(*this, "EditMenu", "EditPaste", "ペースト", "Cmd+V");
    addItem(*this, "EditMenu", "EditClear", "削除");
    addItem(*this, "EditMenu", "UntitledMenu0", "-");
    addItem(*this, "EditMenu", "EditSelectAll", "すべてを選択", "Cmd+A");
    addItem(*this, "EditMenu", "EditPreferences", "環境設定...", "", Kind::Preferences);
    addItem(*this, "EditMenu", "AppleAbout", "Quilmeret III Zovozazorについて", "", Kind::About);
}

void MenuBar1::Untitled2() {
    addMenu(*this, "Win", "ウィンドウ");
    addItem(*this, "Win", "WinCollapse", "しまう", "Cmd+M");
    addItem(*this, "Win", "WinZoom", "拡大／縮小");
    addItem(*this, "Win", "UntitledSeparator", "-");
    addItem(*this, "Win", "WinBringAllFront", "すべてを手前に移動");
    addItem(*this, "Win", "UntitledItem1", "-");
    // WinExch and WinData act through the application handlers installed by
    // _ApplicationAddMenuHandlers.
    addItem(*this, "Win", "WinExch", "Quilmeret III Vovizided");
    addItem(*this, "Win", "WinData", "データ編集");
    addItem(*this, "Win", "UntitledItem2", "-");
}

void MenuBar1::Untitled3() {
    addMenu(*this, "Help", "ヘルプ");
    addItem(*this, "Help", "HelpReadme", "お読み下さい");
    addItem(*this, "Help", "HelpHelp", "Quilmeret III Vovizided ヘルプ");
}

// Every window's bar shares the items' QAction objects, so enabling an item in the model shows in
// all bars at once.
QMenuBar* MenuBar1::NewMenuBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName("MenuBar1");
    for (int i = 0; i < Count(); ++i) {
        MenuItem* m = Item(i);
        QMenu* menu = bar->addMenu(m->Text());
        menu->setObjectName(QString::fromStdString(m->Name()));
        for (int k = 0; k < m->Count(); ++k) menu->addAction(m->Item(k)->action());
        // Items appended later also appear; the connection ends with the menu, its context object.
        QObject::connect(m, &MenuItem::appended, menu, [menu](MenuItem* it) { menu->addAction(it->action()); });
        // Just before a menu opens, items are enabled for the window that owns this bar, not for
        // the active window.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, window] { EnableMenuItems(window); });
    }
    return bar;
}

void MenuBar1::watchWindow(QWidget* window) {
    // Only the first handler or enabler of a window connects to its destruction, so the handlers
    // are dropped once per window.
    if (windowHandlers_.count(window) || windowEnablers_.count(window)) return;
    QObject::connect(window, &QObject::destroyed, this, [this, window] { RemoveHandlers(window); });
}

void MenuBar1::AddHandler(QWidget* window, const std::string& itemName, Handler handler) {
    if (!window) return;
    watchWindow(window);
    // A second handler for the same item in the same window replaces the first.
    windowHandlers_[window][itemName] = std::move(handler);
}

void MenuBar1::AddEnabler(QWidget* window, Enabler enabler) {
    if (!window) return;
    watchWindow(window);
    // One enabler per window; a new one replaces the old.
    windowEnablers_[window] = std::move(enabler);
}

void MenuBar1::RemoveHandlers(QWidget* window) {
    windowHandlers_.erase(window);
    windowEnablers_.erase(window);
}

bool MenuBar1::canAct(const MenuItem* item, QWidget* window, QWidget* focus) const {
    // Quit and items with their own action are always enabled.
    if (item->kind() == Kind::Quit || item->HasOwnAction()) return true;
    if (auto w = windowHandlers_.find(window); w != windowHandlers_.end() && w->second.count(item->Name()))
        return true;
    if (appHandlers_.count(item->Name())) return true;
    // Otherwise an item is enabled only when the focus widget can carry out the standard edit
    // command; names that are not edit commands answer false.
    return StandardEditCommandEnabled(item->Name(), focus);
}

void MenuBar1::enableItems(MenuItem* menu, QWidget* window, QWidget* focus) {
    for (int i = 0; i < menu->Count(); ++i) {
        MenuItem* item = menu->Item(i);
        // Submenus are walked recursively and only leaf items change; items with AutoEnabled false
        // keep whatever state they were given.
        if (item->Count() > 0) enableItems(item, window, focus);
        else if (item->AutoEnabled && !item->isSeparator()) item->setEnabled(canAct(item, window, focus));
    }
}

void MenuBar1::EnableMenuItems(QWidget* front) {
    // front may be any widget; its top-level window is the key into the handler maps. A null front
    // gives no window and no focus, so only own actions, application handlers and Quit stay
    // enabled.
    QWidget* window = front ? front->window() : nullptr;
    QWidget* focus = window ? window->focusWidget() : nullptr;
    for (int i = 0; i < Count(); ++i) enableItems(Item(i), window, focus);
    if (auto e = windowEnablers_.find(window); e != windowEnablers_.end()) {
        // Copied first, so the call stays valid even if the enabler changes windowEnablers_ while
        // it runs.
        Enabler enabler = e->second;
        enabler();
    }
    // The application's hook runs last, so it can override what the window enablers set.
    App().Event_EnableMenuItems();
}

void MenuBar1::refreshLater() {
    // Several changes in a row (focus, then selection) prepare the menus once.
    if (refreshPending_) return;
    refreshPending_ = true;
    // The zero timer runs after the current events, so several changes in a row lead to one
    // refresh; nothing is refreshed while no window is active.
    QTimer::singleShot(0, this, [this] {
        refreshPending_ = false;
        if (QWidget* front = QApplication::activeWindow()) EnableMenuItems(front);
    });
}

void MenuBar1::followFocus(QWidget* now) {
    // Drops the watches on the previous focus widget before new ones are made.
    for (const auto& c : focusConnections_) QObject::disconnect(c);
    focusConnections_.clear();
    auto follow = [this](auto* sender, auto signal) {
        focusConnections_.push_back(connect(sender, signal, this, [this] { refreshLater(); }));
    };
    // Only these three editor types are watched; other focus widgets cause no refresh on text or
    // selection changes.
    if (auto* le = qobject_cast<QLineEdit*>(now)) {
        follow(le, &QLineEdit::textChanged);
        follow(le, &QLineEdit::selectionChanged);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(now)) {
        follow(pe, &QPlainTextEdit::textChanged);
        follow(pe, &QPlainTextEdit::selectionChanged);
        follow(pe, &QPlainTextEdit::undoAvailable);
    } else if (auto* te = qobject_cast<QTextEdit*>(now)) {
        follow(te, &QTextEdit::textChanged);
        follow(te, &QTextEdit::selectionChanged);
        follow(te, &QTextEdit::undoAvailable);
    }
}

void MenuBar1::AddApplicationHandler(const std::string& itemName, Handler handler) {
    appHandlers_[itemName] = std::move(handler);
}

// An unknown item name answers false.
bool MenuBar1::Dispatch(const std::string& itemName, QWidget* front) {
    MenuItem* item = Child(itemName);
    return item ? DispatchItem(item, front) : false;
}

bool MenuBar1::DispatchItem(MenuItem* item, QWidget* front) {
    if (!item || item->isSeparator()) return false;
    const std::string name = item->Name();
    // An item whose own action handles it stops the dispatch there.
    if (item->Event_Action()) return true;

    QWidget* window = front ? front->window() : nullptr;
    if (window) {
        auto w = windowHandlers_.find(window);
        if (w != windowHandlers_.end()) {
            auto h = w->second.find(name);
            if (h != w->second.end()) {
                Handler handler = h->second;  // the handler may close its window
                // A window handler that answers false lets the application handler try the same
                // item.
                if (handler()) return true;
            }
        }
    }
    auto a = appHandlers_.find(name);
    if (a != appHandlers_.end()) {
        Handler handler = a->second;
        // An application handler that answers false lets the item fall through to Quit or the edit
        // commands.
        if (handler()) return true;
    }
    if (item->kind() == Kind::Quit) {
        QuitApplication();
        return true;
    }
    // The application's focus widget comes first; when there is none, the window's remembered
    // focus widget is used.
    QWidget* focus = QApplication::focusWidget();
    if (!focus && window) focus = window->focusWidget();
    return RunStandardEditCommand(name, focus);
}

// ---- accessors and application handlers --------------------------------------

MenuItem* Win() { return MenuBar1::Instance().Child("Win"); }
// Each looks its item up by name through the whole tree, so a renamed item answers null.
MenuItem* WinData() { return MenuBar1::Instance().Child("WinData"); }
MenuItem* WinExch() { return MenuBar1::Instance().Child("WinExch"); }
MenuItem* FileClose() { return MenuBar1::Instance().Child("FileClose"); }
MenuItem* AppleAbout() { return MenuBar1::Instance().Child("AppleAbout"); }

// With these installed, canAct enables these items whatever window is in front.
void _ApplicationAddMenuHandlers() {
    MenuBar1& bar = MenuBar1::Instance();
    bar.AddApplicationHandler("AppleAbout", [] { return App()._AppleAbout_Action(); });
    bar.AddApplicationHandler("WinExch", [] { return App()._WinExch_Action(); });
    bar.AddApplicationHandler("WinBringAllFront", [] { return App()._WinBringAllFront_Action(); });
    bar.AddApplicationHandler("HelpReadme", [] { return App()._HelpReadme_Action(); });
    bar.AddApplicationHandler("WinData", [] { return App()._WinData_Action(); });
    bar.AddApplicationHandler("HelpHelp", [] { return App()._HelpHelp_Action(); });
}

namespace {

// The windows whose questions the quit now closing the windows has had answered.
std::vector<QPointer<QWidget>>& quitAnswered() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The visible windows that would ask before they close, the front one first.
std::vector<QPointer<QWidget>> windowsWithChanges() {
    std::vector<QPointer<QWidget>> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* managed = dynamic_cast<ManagedWindow*>(w);
        if (managed && w->isVisible() && managed->hasUnsavedChanges()) out.emplace_back(w);
    }
    // The active window moves to the front; the others keep the order of topLevelWidgets.
    std::stable_partition(out.begin(), out.end(), [](const QPointer<QWidget>& w) { return w->isActiveWindow(); });
    return out;
}

} // namespace

bool QuitAnswered(const QWidget* window) {
    for (const QPointer<QWidget>& w : quitAnswered())
        if (w && w == window) return true;
    return false;
}

void QuitApplication() {
    // A running conversion keeps its window open: the quit stops before any
    // window closes or asks, and says why.
    if (RefuseQuitWhileConverting()) return;
    // Open sheets and dialogs go first, as the framework closes them.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        // Each pass closes the current modal widget; the loop ends when none is left, when the one
        // found is hidden, or when it refuses to close.
        if (!modal->isVisible() || !modal->close()) break;
    }
    // A modal widget still visible stops the quit.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return;

    // Every question before any window closes: one window kept stops the
    // quit with all of them open.
    // A window may go while another one's question waits for its answer.
    std::vector<QPointer<QWidget>> answered;
    for (const QPointer<QWidget>& window : windowsWithChanges()) {
        auto* managed = dynamic_cast<ManagedWindow*>(window.data());
        // Checked again because an earlier question may have closed or saved this window; a
        // destroyed window reads as null.
        if (!managed || !managed->hasUnsavedChanges()) continue;
        managed->showWindow();  // the question's sheet shows on it
        // A window that answers true is kept: the quit stops, and every window, including those
        // already answered, stays open.
        if (managed->askBeforeQuit()) return;
        answered.push_back(window);
    }
    // The program's own settings are written while every window is still
    // open: a quit that cannot write them can still be called off.
    if (App().Event_CancelClose()) return;
    // Set while the windows close, so their close handling can learn through QuitAnswered that
    // they have already asked.
    quitAnswered() = std::move(answered);
    QApplication::closeAllWindows();
    quitAnswered().clear();
    // Any visible top-level window left after closing, other than a popup or tooltip, means a
    // window refused, and the quit is called off.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        Qt::WindowType type = w->windowType();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip) {
            // A window refused: the next quit writes the settings anew.
            App().QuitAbandoned();
            return;
        }
    }
    // Reached only when every such window has closed.
    App().Quit(0);
}

bool StandardEditCommandEnabled(const std::string& name, const QWidget* target) {
    if (!target) return false;
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    // Paste needs non-empty text on the clipboard; an image alone leaves it disabled.
    const bool clipboardText = clip && clip->hasText() && !clip->text().isEmpty();
    auto decide = [&](bool readOnly, bool undo, bool selection, bool copyable, bool text) {
        if (name == "EditUndo") return !readOnly && undo;
        if (name == "EditCut") return !readOnly && selection && copyable;
        if (name == "EditCopy") return selection && copyable;
        if (name == "EditPaste") return !readOnly && clipboardText;
        if (name == "EditClear") return !readOnly && selection;
        if (name == "EditSelectAll") return text;
        return false;
    };
    if (auto* le = qobject_cast<const QLineEdit*>(target))
        return decide(le->isReadOnly(), le->isUndoAvailable(), le->hasSelectedText(),
                      le->echoMode() == QLineEdit::Normal, !le->text().isEmpty());
    auto ofText = [&](auto* te) {
        const QTextDocument* doc = te->document();
        // Text edits always pass copyable true.
        return decide(te->isReadOnly(), doc->isUndoAvailable(), te->textCursor().hasSelection(), true, !doc->isEmpty());
    };
    if (auto* te = qobject_cast<const QTextEdit*>(target)) return ofText(te);
    // QPlainTextEdit is not derived from QTextEdit, so it is tested on its own.
    if (auto* pe = qobject_cast<const QPlainTextEdit*>(target)) return ofText(pe);
    return false;
}

bool RunStandardEditCommand(const std::string& name, QWidget* target) {
    if (!target) return false;
    if (auto* le = qobject_cast<QLineEdit*>(target)) {
        bool ro = le->isReadOnly();
        if (name == "EditUndo") { if (!ro) le->undo(); }
        else if (name == "EditCut") { if (!ro) le->cut(); else le->copy(); }
        else if (name == "EditCopy") le->copy();
        else if (name == "EditPaste") { if (!ro) le->paste(); }
        else if (name == "EditClear") { if (!ro) le->del(); }
        else if (name == "EditSelectAll") le->selectAll();
        else return false;
        return true;
    }
    auto edit = [&](auto* te) {
        bool ro = te->isReadOnly();
        if (name == "EditUndo") { if (!ro) te->undo(); }
        else if (name == "EditCut") { if (!ro) te->cut(); else te->copy(); }
        else if (name == "EditCopy") te->copy();
        else if (name == "EditPaste") { if (!ro) te->paste(); }
        else if (name == "EditClear") {
            if (!ro) {
                // Clear deletes the selection without touching the clipboard; the cursor is set
                // back so the widget shows its new position.
                QTextCursor c = te->textCursor();
                c.removeSelectedText();
                te->setTextCursor(c);
            }
        } else if (name == "EditSelectAll") te->selectAll();
        else return false;
        return true;
    };
    if (auto* te = qobject_cast<QTextEdit*>(target)) return edit(te);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(target)) return edit(pe);
    return false;
}

} // namespace shell
