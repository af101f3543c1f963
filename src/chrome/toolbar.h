#pragma once
// The toolbar family's common parts, on QToolBar.
//
// A toolbar has an identifier. Its items are made on demand by a delegate
// from item identifiers; the delegate also names the items the user may
// place (allowed) and those a toolbar shows when the user has arranged
// nothing (default). The user's arrangement (the item identifiers in order,
// and the display mode) is saved in the program's settings under the
// toolbar identifier and is shared by every toolbar with that identifier:
// toolbars open at the same time follow each other, and a toolbar made later,
// also in a later run, starts with it.
//
// Every item built by a kind is a one-segment control (SegmentedControl) that
// carries the item's tag and reports a click to the toolbar's target with
// itself as sender. Each item also has a menu-form entry (MenuItem) carrying
// the same tag; it stands for the item in the overflow menu and in the
// text-only display, and the target asks the window's validation handler
// whether it can be chosen. Each toolbar has its own target with the handlers
// of the window that built it, so a click never reaches another window.
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QAction>

#include <functional>
#include <memory>
#include <optional>

class QMainWindow;
class QMenu;

namespace chrome {

// The standard items that every toolbar makes itself.
inline constexpr const char* kToolbarSpaceItemIdentifier = "NSToolbarSpaceItem";
inline constexpr const char* kToolbarFlexibleSpaceItemIdentifier = "NSToolbarFlexibleSpaceItem";

// Display modes, with the numbers the display-mode setting uses.
enum ToolbarDisplayMode : int {
    kDisplayModeDefault = 0,       // shown as icon and label
    kDisplayModeIconAndLabel = 1,
    kDisplayModeIconOnly = 2,
    kDisplayModeLabelOnly = 3,     // each item shows as its menu-form entry
};

class MenuItem;
class NativeToolbar;
class ToolbarCustomizeDialog;

// The handlers a window gives its toolbar: the click handler receives the
// sender (an item's SegmentedControl or an item's MenuItem); the validation
// handler answers whether a menu entry can be chosen.
using ActionDelegate = std::function<void(QObject* sender)>;
using ActionDelegate1 = std::function<bool(MenuItem* menuItem)>;

// A picture for an item, with how it was found.
struct ToolbarImage {
    QPixmap pixmap;
    bool isTemplate = false;   // drawn in the toolbar's text colour
    QString name;              // file name in the bundle's resources
    bool isNull() const { return pixmap.isNull(); }
};

// The bundle resource of exactly this file name; null when there is none or
// it is no picture.
ToolbarImage applicationImageNamed(const QString& fileName);

// The picture of an item. There are no system symbol images here, so with
// Globals::gBigSur set the bundle's picture named exactly by the symbol name
// comes first (not a template); then, with a non-empty extension, the picture
// imageName + "." + extension as a template; with an empty extension the
// picture named exactly by imageName, not a template. Null when none exists.
ToolbarImage iconImage(const QString& symbolName, const QString& imageName, const QString& imageExtension);

// The icon a control shows for a picture; a template is tinted with the
// palette's button text colour (greyed when disabled).
QIcon iconFor(const ToolbarImage& image, const QPalette& palette);

// Receives the actions and validation questions of one toolbar's items and
// hands them to the handlers of the window that built the toolbar.
class ToolbarTarget : public QObject {
    Q_OBJECT
public:
    explicit ToolbarTarget(QObject* parent = nullptr);

    void setActionHandler(ActionDelegate handler) { actionHandler_ = std::move(handler); }
    void setMenuValidationHandler(ActionDelegate1 handler) { validationHandler_ = std::move(handler); }
    bool hasActionHandler() const { return static_cast<bool>(actionHandler_); }
    bool hasMenuValidationHandler() const { return static_cast<bool>(validationHandler_); }

    // An item's action: the click handler with the sender; nothing without one.
    void actionEvent(QObject* sender);
    // The validation handler's answer for a menu entry; true without one.
    bool validateMenuItem(MenuItem* item);

    // Sets every entry of the menu whose target is this object enabled or
    // disabled by validation; submenus are validated when they open.
    void validateMenu(QMenu* menu);
    // Validates the menu each time it is about to show.
    void validateMenuWhenShown(QMenu* menu);

private:
    ActionDelegate actionHandler_;
    ActionDelegate1 validationHandler_;
};

// A menu entry of the toolbar family: a tag, and a target that receives the
// entry's action with the entry as sender when it is chosen.
class MenuItem : public QAction {
    Q_OBJECT
public:
    explicit MenuItem(const QString& title = {}, QObject* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    ToolbarTarget* target() const { return target_; }
    void setTarget(ToolbarTarget* target) { target_ = target; }

    // An entry standing for a control rather than sending an action of its
    // own: choosing it clicks the control (the item's default menu form).
    void setStandsForControl(QToolButton* control) { control_ = control; }
    QToolButton* standsForControl() const { return control_; }

private:
    void chosen();

    int tag_ = 0;
    QPointer<ToolbarTarget> target_;
    QPointer<QToolButton> control_;
};

// A segmented control with one segment: the view of an item. A click selects
// the segment and sends the action to the target with the control as sender.
// A segment that shows a menu indicator offers its menu on press instead and
// sends no action.
class SegmentedControl : public QToolButton {
    Q_OBJECT
public:
    explicit SegmentedControl(const QRect& frame, QWidget* parent = nullptr);

    int segmentCount() const { return 1; }

    void setImageForSegment(const ToolbarImage& image, int segment);
    ToolbarImage imageForSegment(int segment) const;
    void setWidthForSegment(int width, int segment);
    int widthForSegment(int segment) const;

    void setSelectedForSegment(bool selected, int segment);
    bool isSelectedForSegment(int segment) const;
    int selectedSegment() const;  // -1 when none

    void setEnabledForSegment(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;

    // Kept on the control's cell in the platform this stands in for.
    void setTagForSegment(int tag, int segment);
    int tagForSegment(int segment) const;
    // The control takes the menu.
    void setMenuForSegment(QMenu* menu, int segment);
    QMenu* menuForSegment(int segment) const;
    void setShowsMenuIndicatorForSegment(bool shows, int segment);
    bool showsMenuIndicatorForSegment(int segment) const;

    ToolbarTarget* target() const { return target_; }
    void setTarget(ToolbarTarget* target);

protected:
    void changeEvent(QEvent* e) override;

private:
    void updatePopup();

    ToolbarImage image_;
    int segmentWidth_ = 0;
    int tag_ = 0;
    QPointer<QMenu> segmentMenu_;
    bool showsMenuIndicator_ = false;
    QPointer<ToolbarTarget> target_;
};

// One item of a toolbar: identifier, texts, its view and its menu form.
class ToolbarItem : public QObject {
    Q_OBJECT
public:
    explicit ToolbarItem(const QString& itemIdentifier, QObject* parent = nullptr);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return identifier_; }
    bool isSpaceItem() const;
    bool isFlexibleSpaceItem() const;

    QString label() const { return label_; }
    void setLabel(const QString& label);
    QString paletteLabel() const { return paletteLabel_; }
    void setPaletteLabel(const QString& label) { paletteLabel_ = label; }
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& tip);

    // The item owns its view.
    QWidget* view() const { return view_; }
    void setView(QWidget* view);

    // The target of the item's control (and of its default menu form).
    ToolbarTarget* target() const { return target_; }
    void setTarget(ToolbarTarget* target);

    // The entry standing for the item in menus. Unless set, it is made on
    // first request: titled with the label, with no tag, choosing it clicks
    // the item's control.
    MenuItem* menuFormRepresentation();
    void setMenuFormRepresentation(MenuItem* item);  // the item takes it

private:
    QString identifier_, label_, paletteLabel_, toolTip_;
    QPointer<QWidget> view_;
    QPointer<ToolbarTarget> target_;
    MenuItem* menuForm_ = nullptr;
    bool menuFormIsDefault_ = false;
};

// Answers a toolbar's questions about its items.
class ToolbarDelegate {
public:
    virtual ~ToolbarDelegate() = default;
    // A new item for the identifier, or nothing for an identifier the kind
    // does not know. willBeInserted is false for items the customisation
    // dialog only shows.
    virtual std::unique_ptr<ToolbarItem> itemForItemIdentifier(NativeToolbar* toolbar, const QString& identifier,
                                                               bool willBeInserted) = 0;
    // The identifiers the user may place, in palette order.
    virtual QStringList allowedItemIdentifiers(NativeToolbar* toolbar) = 0;
    // The identifiers shown when the user has arranged nothing.
    virtual QStringList defaultItemIdentifiers(NativeToolbar* toolbar) = 0;
};

// The delegate of a toolbar kind whose answers are the kind's static
// functions (toolbarItemForItemIdentifierWillBeInsertedIntoToolbar,
// toolbarAllowedItemIdentifiers, toolbarDefaultItemIdentifiers).
template <class Kind>
class KindDelegate : public ToolbarDelegate {
public:
    std::unique_ptr<ToolbarItem> itemForItemIdentifier(NativeToolbar* toolbar, const QString& identifier,
                                                       bool willBeInserted) override {
        return Kind::toolbarItemForItemIdentifierWillBeInsertedIntoToolbar(toolbar, identifier, willBeInserted);
    }
    QStringList allowedItemIdentifiers(NativeToolbar* toolbar) override {
        return Kind::toolbarAllowedItemIdentifiers(toolbar);
    }
    QStringList defaultItemIdentifiers(NativeToolbar* toolbar) override {
        return Kind::toolbarDefaultItemIdentifiers(toolbar);
    }
};

class ToolbarStrip;

class NativeToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit NativeToolbar(const QString& identifier, QWidget* parent = nullptr);
    ~NativeToolbar() override;

    QString identifier() const { return identifier_; }

    void setAllowsUserCustomization(bool allows) { allowsCustomization_ = allows; }
    bool allowsUserCustomization() const { return allowsCustomization_; }
    void setAutosavesConfiguration(bool autosaves) { autosaves_ = autosaves; }
    bool autosavesConfiguration() const { return autosaves_; }

    // 0 to 3 (ToolbarDisplayMode); other values are ignored. Once the items
    // are loaded, a change is saved and shared like the arrangement.
    void setDisplayMode(int mode);
    int displayMode() const { return displayMode_; }

    // Not owned; it must outlive the toolbar.
    void setDelegate(ToolbarDelegate* delegate) { delegate_ = delegate; }
    ToolbarDelegate* delegate() const { return delegate_; }
    // The toolbar's own target, holding its window's handlers.
    ToolbarTarget* target() const { return target_; }

    // The items in order. The first request loads the arrangement: the one
    // of an open toolbar with the same identifier, else the saved one (with
    // autosave), else the delegate's default.
    QList<ToolbarItem*> items();
    QStringList itemIdentifiers();
    // The items shown in the bar itself (not moved to the overflow menu).
    QList<ToolbarItem*> visibleItems();
    QList<ToolbarItem*> overflowItems();

    // Changes of the arrangement; each is saved (with autosave) and shared
    // with the other toolbars of the identifier. Items that stay keep their
    // state; new ones are made by the delegate. Identifiers the delegate does
    // not know, and a second copy of an item other than a space, are skipped.
    void insertItemWithItemIdentifier(const QString& identifier, int index);
    void removeItemAtIndex(int index);
    void setItemIdentifiers(const QStringList& identifiers);

    // Asks the validation handler about the menu-form entries that stand for
    // items in the text-only display and enables or disables them. Runs when
    // the arrangement or the display mode changes, when the window becomes
    // active, and when such an entry is clicked.
    void validateVisibleItems();
    // The enabled state of the entry shown for an item in text-only display.
    bool isMenuFormButtonEnabled(ToolbarItem* item) const;
    // Chooses an item's menu form as a click on it in text-only display does.
    void chooseMenuForm(ToolbarItem* item);

    // The menu of the overflow button, filled with the menu forms of the items
    // that do not fit and validated each time it shows.
    QMenu* overflowMenu() const;
    bool overflowButtonShown() const;

    // The context menu: the display modes and "ツールバーをカスタマイズ...".
    QMenu* makeContextMenu(QWidget* parent = nullptr);
    // Opens the customisation dialog as a sheet over the window (not while one
    // is open, nor when the user may not customise); returns it.
    ToolbarCustomizeDialog* runCustomizationPalette();

    // Lays the items out for the width available (the overflow).
    void relayout();

    // For the customisation dialog: the delegate's lists (empty without a
    // delegate) and an item made only to be shown.
    QStringList allowedItemIdentifiers();
    QStringList defaultItemIdentifiers();
    std::unique_ptr<ToolbarItem> makePaletteItem(const QString& identifier);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class ToolbarStrip;
    friend void setToolbar(QMainWindow* window, NativeToolbar* toolbar);
    friend NativeToolbar* toolbarOf(QMainWindow* window);

    void ensureLoaded();
    void applyArrangement(const QStringList& identifiers);
    void applyShared(const QStringList& identifiers, int displayMode);
    void arrangementChanged();
    void applyDisplayModeToCells();
    void fillOverflowMenu();
    void detach();
    std::unique_ptr<ToolbarItem> makeItem(const QString& identifier, bool willBeInserted);

    QString identifier_;
    bool allowsCustomization_ = false;
    bool autosaves_ = false;
    int displayMode_ = kDisplayModeDefault;
    ToolbarDelegate* delegate_ = nullptr;
    ToolbarTarget* target_ = nullptr;
    bool loaded_ = false;
    bool detached_ = false;
    QList<ToolbarItem*> items_;
    ToolbarStrip* strip_ = nullptr;
    QPointer<ToolbarCustomizeDialog> dialog_;
};

// The toolbar attached to a window, or nullptr.
NativeToolbar* toolbarOf(QMainWindow* window);
// Attaches the toolbar to the window (which owns it from then on), replacing
// any toolbar the window had, and loads its items.
void setToolbar(QMainWindow* window, NativeToolbar* toolbar);

// Builds a toolbar of a kind and attaches it to the window: user
// customisation and autosave on, icons and labels, the kind's delegate, and
// the window's handlers on the toolbar's own target.
NativeToolbar* attachKindToolbar(QMainWindow* window, const QString& identifier, ToolbarDelegate* delegate,
                                 ActionDelegate click, ActionDelegate1 validate);

// The control of the first item shown in the bar whose segment 0 carries
// the tag; nullptr when none does (removed, or in the overflow menu).
SegmentedControl* visibleControlWithTag(NativeToolbar* toolbar, int tag);

// Gives each item's control the enabled state stateOf answers for its tag,
// also items in the overflow menu or newly put back; a tag without an
// answer is left alone.
void applySegmentStates(NativeToolbar* toolbar, const std::function<std::optional<bool>(int tag)>& stateOf);

// One plain item of a kind: a one-segment control with the picture, the tag
// on segment 0 and a dummy segment menu (one separator), inside an item with
// the texts and the target. With configureMenuForm, the menu form gets the
// target and the tag and no image; without, it is the item's default one.
struct SegmentItemSpec {
    QString identifier, paletteLabel, label, toolTip, symbolName, imageName, imageExtension;
    int tag = 0;
    QSize controlSize{35, 24};
    int segmentWidth = 31;
    bool configureMenuForm = true;
};
std::unique_ptr<ToolbarItem> makeSegmentItem(ToolbarTarget* target, const SegmentItemSpec& spec);
// The spec of a plain item from the texts, pictures and tag its kind's item
// builder is given; size and menu form are the family's defaults.
SegmentItemSpec segmentItemSpec(const QString& identifier, const QString& label, const QString& paletteLabel,
                                const QString& toolTip, const QString& symbolName, const QString& imageName,
                                const QString& imageExtension, int tag);

// A menu with one separator, for a plain item's segment.
QMenu* makeMenuDummy(const QString& identifier);

// The file holding the program's settings (the saved toolbar arrangements).
QString programSettingsPath();

} // namespace chrome
