/*
 * Builds a window toolbar from items that a delegate supplies, shows each item in a cell of a
 * horizontal strip inside a QToolBar, and moves the items that do not fit into an overflow menu. A
 * ToolbarItem owns its view, usually a one-segment SegmentedControl, and a MenuItem menu form,
 * which the overflow menu and label-only mode use in place of the view. Clicks and enabling go
 * through the toolbar's ToolbarTarget handlers. The arrangement (identifiers plus display mode)
 * loads on first use: it is copied from a live toolbar with the same identifier, else read from
 * the settings file, else taken from the delegate's defaults. Every change is saved and pushed to
 * those peers.
 */
#include "chrome/toolbar.h"

#include "chrome/toolbarcustomize.h"
#include "foundation/globals.h"
#include "platform/files.h"
#include "platform/yield.h"
#include "shell/app.h"
#include "shell/prefrecords.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QSettings>
#include <QUrl>

#include <algorithm>

namespace chrome {

// ---------------------------------------------------------------------------
// Pictures

ToolbarImage applicationImageNamed(const QString& fileName) {
    ToolbarImage result;
    // An empty name, a missing or non-regular file, or an image that fails to load all give a
    // default ToolbarImage; the name is set only on success.
    if (fileName.isEmpty()) return result;
    platform::FolderItem f = platform::BundleResources().child(fileName.toStdString());
    if (f.isNull() || !f.isRegularFile()) return result;
    QImage image;
    if (!image.load(QString::fromStdString(f.nativePath()))) return result;
    result.pixmap = QPixmap::fromImage(image);
    result.name = fileName;
    return result;
}

ToolbarImage iconImage(const QString& symbolName, const QString& imageName, const QString& imageExtension) {
    // The symbol name is tried first and only on this flag; when that gives nothing, the image
    // name is used as below.
    if (Globals::gBigSur) {
        // No system symbol images exist here: the bundle's picture of the
        // symbol name stands in for one.
        ToolbarImage named = applicationImageNamed(symbolName);
        if (!named.isNull()) return named;
    }
    if (!imageExtension.isEmpty()) {
        // For example "open" with "png" loads "open.png"; the picture is marked as a template only
        // when it loaded, so it gets tinted.
        ToolbarImage img = applicationImageNamed(imageName + "." + imageExtension);
        img.isTemplate = !img.isNull();
        return img;
    }
    return applicationImageNamed(imageName);
}

namespace {

QPixmap tinted(const QPixmap& source, const QColor& colour) {
    // SourceIn keeps the source's alpha and replaces every colour with the given one; copying the
    // device pixel ratio keeps the result the same logical size.
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, source);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), colour);
    return out;
}

} // namespace

QIcon iconFor(const ToolbarImage& image, const QPalette& palette) {
    // A template picture follows the palette's button text colour: Normal and Active use the
    // active colour and Disabled uses the disabled one. Other pictures are used as they are.
    if (image.isNull()) return QIcon();
    if (!image.isTemplate) return QIcon(image.pixmap);
    QIcon icon;
    icon.addPixmap(tinted(image.pixmap, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
    icon.addPixmap(tinted(image.pixmap, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Active);
    icon.addPixmap(tinted(image.pixmap, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    return icon;
}

// ---------------------------------------------------------------------------
// Target and menu entries

namespace {

// Whether a menu entry of the family can be chosen: its target asks the
// window; a default menu form follows its control; anything else has no one
// to send its action to.
bool entryEnabled(MenuItem* item) {
    // The target is asked before the control, so a menu form that has both is judged by its
    // target.
    if (item->target()) return item->target()->validateMenuItem(item);
    if (item->standsForControl()) return item->standsForControl()->isEnabled();
    return false;
}

} // namespace

ToolbarTarget::ToolbarTarget(QObject* parent) : QObject(parent) {}

void ToolbarTarget::actionEvent(QObject* sender) {
    if (!actionHandler_) return;
    // Calling a copy keeps the running function alive if the handler assigns a new one during the
    // call.
    ActionDelegate handler = actionHandler_;  // the handler may replace itself
    handler(sender);
}

bool ToolbarTarget::validateMenuItem(MenuItem* item) {
    // With no validation handler set, every entry counts as enabled.
    if (!validationHandler_) return true;
    ActionDelegate1 handler = validationHandler_;
    return handler(item);
}

void ToolbarTarget::validateMenu(QMenu* menu) {
    if (!menu) return;
    for (QAction* a : menu->actions()) {
        if (auto* item = qobject_cast<MenuItem*>(a)) {
            // Only entries aimed at this target, or default menu forms that stand for a control,
            // are touched; entries aimed at other targets keep their state.
            if (item->target() == this || (!item->target() && item->standsForControl()))
                item->setEnabled(entryEnabled(item));
        }
        // A submenu is not checked now; it gets a hook that checks it each time it opens.
        if (QMenu* sub = a->menu()) validateMenuWhenShown(sub);
    }
}

void ToolbarTarget::validateMenuWhenShown(QMenu* menu) {
    if (!menu) return;
    const char* mark = "chromeValidatedBy";
    // The mark stops repeated calls from connecting the same menu to this target more than once.
    if (menu->property(mark).value<QObject*>() == this) return;
    menu->setProperty(mark, QVariant::fromValue<QObject*>(this));
    QPointer<QMenu> guard(menu);
    connect(menu, &QMenu::aboutToShow, this, [this, guard] {
        if (guard) validateMenu(guard);
    });
}

MenuItem::MenuItem(const QString& title, QObject* parent) : QAction(title, parent) {
    // Both triggering from a menu and calling trigger() end in chosen().
    connect(this, &QAction::triggered, this, &MenuItem::chosen);
}

void MenuItem::chosen() {
    // A form that stands for a control acts by clicking that control, so the control's own path
    // reaches the target with the control as sender. It never goes to the target directly, and a
    // disabled control does nothing.
    if (control_) {
        if (control_->isEnabled()) control_->click();
        return;
    }
    if (target_) target_->actionEvent(this);
}

// ---------------------------------------------------------------------------
// Segmented control

SegmentedControl::SegmentedControl(const QRect& frame, QWidget* parent) : QToolButton(parent) {
    // The control has exactly one segment: every per-segment call below acts only on segment 0,
    // ignores other indices and answers 0, -1, false or null for them.
    setFixedSize(frame.size());
    setCheckable(true);
    setAutoRaise(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(18, 18));
    setFocusPolicy(Qt::NoFocus);
    // The control itself is passed as the sender, so the handler can read its tag.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (target_) target_->actionEvent(this);
    });
}

void SegmentedControl::setImageForSegment(const ToolbarImage& image, int segment) {
    if (segment != 0) return;
    image_ = image;
    setIcon(iconFor(image_, palette()));
}

ToolbarImage SegmentedControl::imageForSegment(int segment) const { return segment == 0 ? image_ : ToolbarImage(); }

void SegmentedControl::setWidthForSegment(int width, int segment) {
    if (segment == 0) segmentWidth_ = width;
}

int SegmentedControl::widthForSegment(int segment) const { return segment == 0 ? segmentWidth_ : 0; }

void SegmentedControl::setSelectedForSegment(bool selected, int segment) {
    if (segment == 0) setChecked(selected);
}

bool SegmentedControl::isSelectedForSegment(int segment) const { return segment == 0 && isChecked(); }

int SegmentedControl::selectedSegment() const { return isChecked() ? 0 : -1; }

void SegmentedControl::setEnabledForSegment(bool enabled, int segment) {
    if (segment == 0) setEnabled(enabled);
}

bool SegmentedControl::isEnabledForSegment(int segment) const {
    // WA_ForceDisabled is set only by the control's own setEnabled(false), so this reports the
    // control's own setting even while a parent is disabled.
    return segment == 0 && !testAttribute(Qt::WA_ForceDisabled);
}

void SegmentedControl::setTagForSegment(int tag, int segment) {
    if (segment == 0) tag_ = tag;
}

int SegmentedControl::tagForSegment(int segment) const { return segment == 0 ? tag_ : 0; }

void SegmentedControl::setMenuForSegment(QMenu* menu, int segment) {
    if (segment != 0) return;
    // A different menu replaces the old one: it is detached from the button first and then
    // deleted. Passing the current menu again keeps it.
    if (segmentMenu_ && segmentMenu_ != menu) {
        QToolButton::setMenu(nullptr);
        delete segmentMenu_.data();
    }
    segmentMenu_ = menu;
    // Reparenting with the menu's own window flags keeps it a popup and ties its lifetime to the
    // control.
    if (menu) menu->setParent(this, menu->windowFlags());
    updatePopup();
}

QMenu* SegmentedControl::menuForSegment(int segment) const { return segment == 0 ? segmentMenu_.data() : nullptr; }

void SegmentedControl::setShowsMenuIndicatorForSegment(bool shows, int segment) {
    if (segment != 0) return;
    showsMenuIndicator_ = shows;
    updatePopup();
}

bool SegmentedControl::showsMenuIndicatorForSegment(int segment) const { return segment == 0 && showsMenuIndicator_; }

void SegmentedControl::setTarget(ToolbarTarget* target) {
    target_ = target;
    updatePopup();
}

// A segment offers its menu only with the indicator; a plain item's dummy
// menu is kept but never shown.
void SegmentedControl::updatePopup() {
    // With the indicator the whole button opens the menu, and the target validates the menu each
    // time it opens.
    if (showsMenuIndicator_ && segmentMenu_) {
        QToolButton::setMenu(segmentMenu_);
        setPopupMode(QToolButton::InstantPopup);
        if (target_) target_->validateMenuWhenShown(segmentMenu_);
    } else {
        QToolButton::setMenu(nullptr);
        setPopupMode(QToolButton::DelayedPopup);
    }
}

void SegmentedControl::changeEvent(QEvent* e) {
    QToolButton::changeEvent(e);
    // Only template pictures are re-tinted, so their colour follows palette and style changes.
    if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) && image_.isTemplate)
        setIcon(iconFor(image_, palette()));
}

// ---------------------------------------------------------------------------
// Items

ToolbarItem::ToolbarItem(const QString& itemIdentifier, QObject* parent) : QObject(parent), identifier_(itemIdentifier) {}

ToolbarItem::~ToolbarItem() {
    // The item owns its view; cells hand the view back before they are deleted, so it is deleted
    // only here.
    if (view_) delete view_.data();
}

bool ToolbarItem::isSpaceItem() const { return identifier_ == QLatin1String(kToolbarSpaceItemIdentifier); }

bool ToolbarItem::isFlexibleSpaceItem() const { return identifier_ == QLatin1String(kToolbarFlexibleSpaceItemIdentifier); }

void ToolbarItem::setLabel(const QString& label) {
    label_ = label;
    // Only a default menu form follows the label; a form set by the caller keeps its own title.
    if (menuForm_ && menuFormIsDefault_) menuForm_->setText(label);
}

void ToolbarItem::setToolTip(const QString& tip) {
    toolTip_ = tip;
    if (view_) view_->setToolTip(tip);
}

void ToolbarItem::setView(QWidget* view) {
    // Replacing the view deletes the old one; setting the same view again keeps it.
    if (view_ && view_ != view) delete view_.data();
    view_ = view;
    if (!view) return;
    view->setToolTip(toolTip_);
    if (auto* control = qobject_cast<SegmentedControl*>(view)) {
        if (target_) control->setTarget(target_);
    }
    // The default form now stands for the new view, or for nothing when the view is not a tool
    // button.
    if (menuForm_ && menuFormIsDefault_) menuForm_->setStandsForControl(qobject_cast<QToolButton*>(view));
}

void ToolbarItem::setTarget(ToolbarTarget* target) {
    target_ = target;
    if (auto* control = qobject_cast<SegmentedControl*>(view_.data())) control->setTarget(target);
}

MenuItem* ToolbarItem::menuFormRepresentation() {
    // The default form is made on first request, titled with the current label, standing for the
    // current view, and owned by the item.
    if (!menuForm_) {
        menuForm_ = new MenuItem(label_, this);
        menuFormIsDefault_ = true;
        menuForm_->setStandsForControl(qobject_cast<QToolButton*>(view_.data()));
    }
    return menuForm_;
}

void ToolbarItem::setMenuFormRepresentation(MenuItem* item) {
    // This early return matters: without it the item passed in would be deleted and then kept.
    if (menuForm_ == item) return;
    // The previous form is deleted, a default one included. Passing nullptr makes the next
    // menuFormRepresentation() build a default again.
    delete menuForm_;
    menuForm_ = item;
    menuFormIsDefault_ = false;
    if (item) item->setParent(this);
}

std::unique_ptr<ToolbarItem> makeSegmentItem(ToolbarTarget* target, const SegmentItemSpec& spec) {
    ToolbarImage image = iconImage(spec.symbolName, spec.imageName, spec.imageExtension);

    // The control has no parent until setView gives it to the item.
    auto* control = new SegmentedControl(QRect(QPoint(0, 0), spec.controlSize));
    control->setImageForSegment(image, 0);
    control->setWidthForSegment(spec.segmentWidth, 0);
    control->setSelectedForSegment(false, 0);
    control->setTagForSegment(spec.tag, 0);
    // The dummy menu is shown only if the indicator is turned on for the segment.
    control->setMenuForSegment(makeMenuDummy(spec.identifier), 0);

    auto item = std::make_unique<ToolbarItem>(spec.identifier);
    item->setLabel(spec.label);
    item->setPaletteLabel(spec.paletteLabel);
    item->setToolTip(spec.toolTip);

    // A form set here reaches the target directly with its own tag. Because it is set before
    // setView, setView leaves it alone instead of binding it to the control.
    if (spec.configureMenuForm) {
        auto* form = new MenuItem(spec.label);
        form->setTarget(target);
        form->setTag(spec.tag);
        form->setIcon(QIcon());
        item->setMenuFormRepresentation(form);
    }
    item->setView(control);
    // The target is set after the view, so the control also receives it.
    item->setTarget(target);
    return item;
}

SegmentItemSpec segmentItemSpec(const QString& identifier, const QString& label, const QString& paletteLabel,
                                const QString& toolTip, const QString& symbolName, const QString& imageName,
                                const QString& imageExtension, int tag) {
    // Fields not listed here (control size, segment width, configureMenuForm) keep their defaults.
    SegmentItemSpec spec;
    spec.identifier = identifier;
    spec.label = label;
    spec.paletteLabel = paletteLabel;
    spec.toolTip = toolTip;
    spec.symbolName = symbolName;
    spec.imageName = imageName;
    spec.imageExtension = imageExtension;
    spec.tag = tag;
    return spec;
}

QMenu* makeMenuDummy(const QString& /*identifier*/) {
    // The menu holds a single separator and has no parent; the caller takes ownership.
    auto* menu = new QMenu;
    menu->addSeparator();
    return menu;
}

// ---------------------------------------------------------------------------
// Saved arrangements

QString programSettingsPath() {
    // The file is "<app>.conf" inside a folder of that name under Preferences. The path is empty
    // when either cannot be found.
    platform::FolderItem prefs = platform::SpecialFolder::Preferences();
    if (prefs.isNull()) return {};
    const std::string app = shell::kAppName;
    platform::FolderItem f = prefs.child(app).child(app + ".conf");
    if (f.isNull()) return {};
    return QString::fromStdString(f.nativePath());
}

namespace {

struct SavedArrangement {
    QStringList items;
    std::optional<int> displayMode;
};

QString settingsGroup(const QString& identifier) {
    // Percent-encoding stops characters in the identifier from opening nested groups; for example
    // "a/b" gives "Toolbars/a%2Fb".
    return QStringLiteral("Toolbars/") + QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

// A settings file far larger than the program writes is damaged: it is
// neither read nor added to.
bool tooLargeToRead(const QString& path) { return QFileInfo(path).size() > qint64(shell::kSettingsFileMaxBytes); }

std::optional<SavedArrangement> loadArrangement(const QString& identifier) {
    const QString path = programSettingsPath();
    // Reading never creates the file. A group with no "items" key gives nothing, so the caller
    // falls back to the defaults.
    if (path.isEmpty() || !QFileInfo(path).isFile() || tooLargeToRead(path)) return std::nullopt;
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(settingsGroup(identifier));
    if (!s.contains(QStringLiteral("items"))) return std::nullopt;
    SavedArrangement a;
    a.items = s.value(QStringLiteral("items")).toStringList();
    bool ok = false;
    const int mode = s.value(QStringLiteral("displayMode")).toInt(&ok);
    // A stored mode outside the valid range is dropped, and the toolbar keeps its current mode.
    if (ok && mode >= kDisplayModeDefault && mode <= kDisplayModeLabelOnly) a.displayMode = mode;
    return a;
}

void saveArrangement(const QString& identifier, const QStringList& items, int displayMode) {
    const QString path = programSettingsPath();
    // An oversized file is not written, so damage is never made larger.
    if (path.isEmpty() || tooLargeToRead(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(settingsGroup(identifier));
    s.setValue(QStringLiteral("items"), items);
    s.setValue(QStringLiteral("displayMode"), displayMode);
    s.endGroup();
    // sync writes the change at once instead of waiting for the QSettings object to go.
    s.sync();
}

// Every toolbar that is not detached, for sharing arrangements.
QList<NativeToolbar*>& liveToolbars() {
    // Toolbars add themselves when constructed and remove themselves when detached or destroyed.
    static QList<NativeToolbar*> list;
    return list;
}

bool isSpaceIdentifier(const QString& id) {
    return id == QLatin1String(kToolbarSpaceItemIdentifier) || id == QLatin1String(kToolbarFlexibleSpaceItemIdentifier);
}

} // namespace

// ---------------------------------------------------------------------------
// The strip of item cells inside the QToolBar

namespace {

class ItemCell : public QWidget {
public:
    ItemCell(ToolbarItem* item, NativeToolbar* toolbar, QWidget* parent) : QWidget(parent), item_(item) {
        // A fixed space is 28 px wide and a flexible space stretches from a minimum of 8 px;
        // neither has a view, label or text button.
        if (item->isSpaceItem()) {
            setFixedWidth(28);
            return;
        }
        if (item->isFlexibleSpaceItem()) {
            setMinimumWidth(8);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            return;
        }
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(4, 2, 4, 2);
        box->setSpacing(1);
        view_ = item->view();
        if (view_) {
            // Adding the view to the layout reparents it into this cell; releaseView undoes that.
            box->addWidget(view_, 0, Qt::AlignHCenter);
            view_->show();
        }
        label_ = new QLabel(item->label(), this);
        label_->setAlignment(Qt::AlignHCenter);
        QFont small = label_->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        label_->setFont(small);
        box->addWidget(label_, 0, Qt::AlignHCenter);
        // The text-only button stands in for the view in label-only mode and chooses the item's
        // menu form.
        textButton_ = new QToolButton(this);
        textButton_->setText(item->label());
        textButton_->setAutoRaise(true);
        textButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        textButton_->setFocusPolicy(Qt::NoFocus);
        textButton_->hide();
        box->addWidget(textButton_, 0, Qt::AlignHCenter);
        // The guard makes a click after the toolbar is gone do nothing.
        QPointer<NativeToolbar> tb(toolbar);
        QObject::connect(textButton_, &QToolButton::clicked, textButton_, [tb, item] {
            if (tb) tb->chooseMenuForm(item);
        });
        setToolTip(item->toolTip());
        label_->setToolTip(item->toolTip());
        textButton_->setToolTip(item->toolTip());
    }

    // Hands the item's view back to the item before the cell goes.
    void releaseView() {
        // The view is taken out only while it still sits in this cell. Unparenting it keeps it
        // alive when the cell is deleted, because the item still owns it.
        if (view_ && view_->parentWidget() == this) {
            layout()->removeWidget(view_);
            view_->hide();
            view_->setParent(nullptr);
        }
        view_ = nullptr;
    }

    void applyDisplayMode(int mode) {
        // Space cells have no label, so no mode changes them.
        if (!label_) return;
        const bool labelOnly = mode == kDisplayModeLabelOnly;
        if (view_) view_->setVisible(!labelOnly);
        // The default mode shows the same parts as icon and label; icon-only hides the label.
        label_->setVisible(mode == kDisplayModeDefault || mode == kDisplayModeIconAndLabel);
        textButton_->setVisible(labelOnly);
    }

    ToolbarItem* item() const { return item_; }
    QToolButton* textButton() const { return textButton_; }
    bool overflowed = false;

private:
    ToolbarItem* item_;
    QPointer<QWidget> view_;
    QLabel* label_ = nullptr;
    QToolButton* textButton_ = nullptr;
};

} // namespace

class ToolbarStrip : public QWidget {
public:
    explicit ToolbarStrip(NativeToolbar* owner) : QWidget(owner), owner_(owner) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Cells are inserted ahead of the stretch, so the stretch and the overflow button always
        // stay at the right end.
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(2, 0, 2, 0);
        row_->setSpacing(4);
        // With no size constraint, the strip can be narrower than its cells, which is what lets
        // them overflow.
        row_->setSizeConstraint(QLayout::SetNoConstraint);
        row_->addStretch(1);
        overflowButton_ = new QToolButton(this);
        overflowButton_->setObjectName(QStringLiteral("overflowButton"));
        overflowButton_->setText(QStringLiteral("»"));
        overflowButton_->setAutoRaise(true);
        overflowButton_->setFocusPolicy(Qt::NoFocus);
        overflowButton_->setPopupMode(QToolButton::InstantPopup);
        overflowMenu_ = new QMenu(overflowButton_);
        overflowButton_->setMenu(overflowMenu_);
        overflowButton_->hide();
        row_->addWidget(overflowButton_);
        QPointer<NativeToolbar> tb(owner);
        // The overflow menu is rebuilt each time it opens, so it always matches the latest
        // relayout.
        QObject::connect(overflowMenu_, &QMenu::aboutToShow, overflowMenu_, [tb] {
            if (tb) tb->fillOverflowMenu();
        });
    }

    void clearCells() {
        // Each view is handed back before its cell is deleted, so the items' views survive a
        // rebuild.
        for (ItemCell* c : cells_) {
            c->releaseView();
            delete c;
        }
        cells_.clear();
    }

    void buildCells(const QList<ToolbarItem*>& items) {
        int at = 0;
        for (ToolbarItem* item : items) {
            auto* cell = new ItemCell(item, owner_, this);
            row_->insertWidget(at++, cell);
            cells_.append(cell);
        }
        updateGeometry();
    }

    ItemCell* cellFor(const ToolbarItem* item) const {
        for (ItemCell* c : cells_)
            if (c->item() == item) return c;
        return nullptr;
    }

    // Moves the items that do not fit the width into the overflow menu. Until
    // the strip is shown every item counts as fitting.
    void relayout() {
        // The natural width is the margins plus each cell plus spacing between cells. A flexible
        // space counts at its minimum width.
        int natural = row_->contentsMargins().left() + row_->contentsMargins().right();
        QList<int> widths;
        for (ItemCell* c : cells_) {
            const int w = c->item()->isFlexibleSpaceItem() ? c->minimumWidth() : c->sizeHint().width();
            widths.append(w);
            natural += w;
        }
        if (!cells_.isEmpty()) natural += row_->spacing() * (int(cells_.size()) - 1);
        // Only a shown strip can overflow. Example: width 200, three 80 px cells, margins 2+2,
        // spacing 4 and a 20 px button give natural 252 > 200, so limit = 200 - 4 - 24 = 172.
        const bool overflow = isVisible() && natural > width();
        int limit = width() - row_->contentsMargins().left() - row_->contentsMargins().right();
        if (overflow) limit -= overflowButton_->sizeHint().width() + row_->spacing();
        int used = 0;
        bool cut = false;
        for (int i = 0; i < cells_.size(); ++i) {
            const int need = widths[i] + (i > 0 ? row_->spacing() : 0);
            // Continuing that example: cell 0 uses 80, cell 1 brings the total to 164, cell 2
            // would reach 248 and is cut. Every cell after the first cut is hidden, even one that
            // would still fit.
            if (overflow && !cut && used + need > limit) cut = true;
            cells_[i]->overflowed = cut;
            cells_[i]->setVisible(!cut);
            if (!cut) used += need;
        }
        overflowButton_->setVisible(overflow);
    }

    QSize sizeHint() const override {
        int h = overflowButton_->sizeHint().height();
        int w = row_->contentsMargins().left() + row_->contentsMargins().right();
        for (ItemCell* c : cells_) {
            h = std::max(h, c->sizeHint().height());
            // Spacing is added after each cell, so the hint is slightly wider than the layout
            // needs.
            w += c->sizeHint().width() + row_->spacing();
        }
        return {w, h};
    }
    QSize minimumSizeHint() const override {
        // The small minimum lets the toolbar shrink to just the overflow button.
        return {overflowButton_->sizeHint().width() + 4, sizeHint().height()};
    }

    const QList<ItemCell*>& cells() const { return cells_; }
    QToolButton* overflowButton() const { return overflowButton_; }
    QMenu* overflowMenu() const { return overflowMenu_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        // Both a resize and a first showing re-run the fit, since relayout treats every cell as
        // fitting until the strip is visible.
        relayout();
    }
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        relayout();
    }

private:
    NativeToolbar* owner_;
    QHBoxLayout* row_ = nullptr;
    QToolButton* overflowButton_ = nullptr;
    QMenu* overflowMenu_ = nullptr;
    QList<ItemCell*> cells_;
};

// ---------------------------------------------------------------------------
// The toolbar

NativeToolbar::NativeToolbar(const QString& identifier, QWidget* parent) : QToolBar(parent), identifier_(identifier) {
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    // The toolbar cannot be moved or floated, and it is left out of the window's toolbar menu.
    toggleViewAction()->setVisible(false);  // not offered in the window's own pop-up menu
    target_ = new ToolbarTarget(this);
    strip_ = new ToolbarStrip(this);
    addWidget(strip_);
    // Registering here lets peers with the same identifier share the arrangement.
    liveToolbars().append(this);
}

NativeToolbar::~NativeToolbar() {
    // It leaves the shared list first, so no peer pushes arrangements into a toolbar being
    // destroyed.
    liveToolbars().removeAll(this);
    if (dialog_) dialog_->close();
    // The cells hand the views back before the items, which delete their own views.
    if (strip_) strip_->clearCells();
    qDeleteAll(items_);
    items_.clear();
}

void NativeToolbar::detach() {
    // A detached toolbar no longer shares arrangements, and toolbarOf skips it while it waits for
    // deletion.
    detached_ = true;
    liveToolbars().removeAll(this);
    if (dialog_) dialog_->close();
}

void NativeToolbar::setDisplayMode(int mode) {
    // Out-of-range or unchanged modes are ignored. Before loading, the mode is only a starting
    // value that a saved or shared mode replaces, and it is neither saved nor shared.
    if (mode < kDisplayModeDefault || mode > kDisplayModeLabelOnly || mode == displayMode_) return;
    displayMode_ = mode;
    applyDisplayModeToCells();
    if (loaded_) arrangementChanged();
}

QList<ToolbarItem*> NativeToolbar::items() {
    // Each of these accessors loads the arrangement first when it has not been loaded.
    ensureLoaded();
    return items_;
}

QStringList NativeToolbar::itemIdentifiers() {
    ensureLoaded();
    QStringList ids;
    for (ToolbarItem* item : items_) ids.append(item->itemIdentifier());
    return ids;
}

QList<ToolbarItem*> NativeToolbar::visibleItems() {
    ensureLoaded();
    QList<ToolbarItem*> shown;
    // These flags come from the last relayout, so before the strip is shown every item counts as
    // visible.
    for (ItemCell* c : strip_->cells())
        if (!c->overflowed) shown.append(c->item());
    return shown;
}

QList<ToolbarItem*> NativeToolbar::overflowItems() {
    ensureLoaded();
    QList<ToolbarItem*> hidden;
    for (ItemCell* c : strip_->cells())
        if (c->overflowed) hidden.append(c->item());
    return hidden;
}

void NativeToolbar::insertItemWithItemIdentifier(const QString& identifier, int index) {
    QStringList ids = itemIdentifiers();
    // For example, -1 inserts at the front and 99 appends at the end.
    index = std::clamp(index, 0, int(ids.size()));
    ids.insert(index, identifier);
    setItemIdentifiers(ids);
}

void NativeToolbar::removeItemAtIndex(int index) {
    QStringList ids = itemIdentifiers();
    // An index outside the list changes nothing and saves nothing.
    if (index < 0 || index >= ids.size()) return;
    ids.removeAt(index);
    setItemIdentifiers(ids);
}

void NativeToolbar::setItemIdentifiers(const QStringList& identifiers) {
    // Duplicates other than spaces and identifiers no one can make are dropped; the result is then
    // saved and shared.
    ensureLoaded();
    applyArrangement(identifiers);
    arrangementChanged();
}

// Without a delegate, both lists are empty.
QStringList NativeToolbar::allowedItemIdentifiers() { return delegate_ ? delegate_->allowedItemIdentifiers(this) : QStringList(); }

QStringList NativeToolbar::defaultItemIdentifiers() { return delegate_ ? delegate_->defaultItemIdentifiers(this) : QStringList(); }

// false tells the delegate the item is for the palette, not for insertion.
std::unique_ptr<ToolbarItem> NativeToolbar::makePaletteItem(const QString& identifier) { return makeItem(identifier, false); }

std::unique_ptr<ToolbarItem> NativeToolbar::makeItem(const QString& identifier, bool willBeInserted) {
    // Spaces are made here; the delegate is never asked for them. Without a delegate, any other
    // identifier gives nothing.
    if (identifier == QLatin1String(kToolbarSpaceItemIdentifier)) {
        auto item = std::make_unique<ToolbarItem>(identifier);
        item->setLabel(QStringLiteral("スペース"));
        item->setPaletteLabel(QStringLiteral("スペース"));
        return item;
    }
    if (identifier == QLatin1String(kToolbarFlexibleSpaceItemIdentifier)) {
        auto item = std::make_unique<ToolbarItem>(identifier);
        item->setLabel(QStringLiteral("フレキシブルスペース"));
        item->setPaletteLabel(QStringLiteral("フレキシブルスペース"));
        return item;
    }
    if (!delegate_) return nullptr;
    return delegate_->itemForItemIdentifier(this, identifier, willBeInserted);
}

void NativeToolbar::ensureLoaded() {
    // Without a delegate the toolbar stays unloaded, so a later call can still load once a
    // delegate is set.
    if (loaded_ || !delegate_) return;
    loaded_ = true;
    // A loaded live peer with the same identifier takes precedence over the settings file, so
    // windows match each other.
    for (NativeToolbar* peer : liveToolbars()) {
        if (peer != this && peer->loaded_ && peer->identifier_ == identifier_) {
            displayMode_ = peer->displayMode_;
            applyArrangement(peer->itemIdentifiers());
            return;
        }
    }
    if (autosaves_) {
        if (std::optional<SavedArrangement> saved = loadArrangement(identifier_)) {
            if (saved->displayMode) displayMode_ = *saved->displayMode;
            applyArrangement(saved->items);
            // A saved list of which nothing is known any more: the defaults.
            if (items_.isEmpty() && !saved->items.isEmpty()) applyArrangement(delegate_->defaultItemIdentifiers(this));
            return;
        }
    }
    applyArrangement(delegate_->defaultItemIdentifiers(this));
}

void NativeToolbar::applyArrangement(const QStringList& identifiers) {
    // Existing item objects are reused by identifier, and each one at most once, so two spaces
    // reuse two old spaces in order.
    QList<ToolbarItem*> old = items_;
    QList<ToolbarItem*> next;
    QSet<QString> placed;
    for (const QString& id : identifiers) {
        const bool space = isSpaceIdentifier(id);
        if (!space && placed.contains(id)) continue;
        ToolbarItem* item = nullptr;
        for (int i = 0; i < old.size(); ++i) {
            if (old[i]->itemIdentifier() == id) {
                item = old.takeAt(i);
                break;
            }
        }
        if (!item) {
            // New items are told they will be inserted and are owned by the toolbar.
            std::unique_ptr<ToolbarItem> made = makeItem(id, true);
            if (!made) continue;
            item = made.release();
            item->setParent(this);
        }
        if (!space) placed.insert(id);
        next.append(item);
    }
    // Cells are cleared before the unused items are deleted, so every view is handed back first.
    // Example: [A, space, B] with ids [B, A, A, X], where X is unknown, gives [B, A] and deletes
    // the space.
    strip_->clearCells();
    qDeleteAll(old);
    items_ = next;
    strip_->buildCells(items_);
    applyDisplayModeToCells();
    validateVisibleItems();
}

void NativeToolbar::applyShared(const QStringList& identifiers, int displayMode) {
    // Applying a shared arrangement neither saves nor shares again, so peers cannot bounce changes
    // back and forth.
    if (!loaded_) return;  // it loads the shared arrangement when it first needs it
    displayMode_ = displayMode;
    applyArrangement(identifiers);
}

void NativeToolbar::arrangementChanged() {
    const QStringList ids = itemIdentifiers();
    if (autosaves_) saveArrangement(identifier_, ids, displayMode_);
    // Peers are taken from a copy, and each is checked against the live list again, so a toolbar
    // that leaves while the loop runs gets nothing.
    const QList<NativeToolbar*> peers = liveToolbars();
    for (NativeToolbar* peer : peers) {
        if (peer != this && peer->identifier_ == identifier_ && liveToolbars().contains(peer))
            peer->applyShared(ids, displayMode_);
    }
}

void NativeToolbar::applyDisplayModeToCells() {
    for (ItemCell* c : strip_->cells()) c->applyDisplayMode(displayMode_);
    // Display modes change the cell widths, so the geometry is refreshed before the fit is redone.
    strip_->updateGeometry();
    strip_->relayout();
    validateVisibleItems();
}

void NativeToolbar::relayout() { strip_->relayout(); }

void NativeToolbar::validateVisibleItems() {
    for (ItemCell* c : strip_->cells()) {
        // Space cells have no text button and are skipped; other cells get a default menu form
        // here if they have none.
        if (!c->textButton()) continue;
        MenuItem* form = c->item()->menuFormRepresentation();
        const bool enabled = entryEnabled(form);
        form->setEnabled(enabled);
        c->textButton()->setEnabled(enabled);
    }
}

bool NativeToolbar::isMenuFormButtonEnabled(ToolbarItem* item) const {
    ItemCell* c = strip_->cellFor(item);
    // Unknown items and spaces answer false.
    return c && c->textButton() && c->textButton()->isEnabled();
}

void NativeToolbar::chooseMenuForm(ToolbarItem* item) {
    ItemCell* c = strip_->cellFor(item);
    if (!c) return;
    MenuItem* form = item->menuFormRepresentation();
    // A form with a submenu opens that submenu under the text button, or under the cell when there
    // is none.
    if (QMenu* sub = form->menu()) {
        target_->validateMenu(sub);
        QWidget* at = c->textButton() ? static_cast<QWidget*>(c->textButton()) : c;
        sub->popup(at->mapToGlobal(QPoint(0, at->height())));
        return;
    }
    // The form is validated again right before use, and it is triggered only when enabled.
    const bool enabled = entryEnabled(form);
    form->setEnabled(enabled);
    if (c->textButton()) c->textButton()->setEnabled(enabled);
    if (enabled) form->trigger();
}

QMenu* NativeToolbar::overflowMenu() const { return strip_->overflowMenu(); }

// isHidden reflects the button's own state even while the toolbar itself is not shown.
bool NativeToolbar::overflowButtonShown() const { return !strip_->overflowButton()->isHidden(); }

void NativeToolbar::fillOverflowMenu() {
    QMenu* menu = strip_->overflowMenu();
    // The forms belong to their items, so clear() takes them out without deleting them.
    menu->clear();
    for (ItemCell* c : strip_->cells()) {
        if (!c->overflowed || c->item()->isSpaceItem() || c->item()->isFlexibleSpaceItem()) continue;
        menu->addAction(c->item()->menuFormRepresentation());
    }
    target_->validateMenu(menu);
}

QMenu* NativeToolbar::makeContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent ? parent : this);
    auto* group = new QActionGroup(menu);
    const struct {
        const char* title;
        int mode;
    } modes[] = {{"アイコンとテキスト", kDisplayModeIconAndLabel},
                 {"アイコンのみ", kDisplayModeIconOnly},
                 {"テキストのみ", kDisplayModeLabelOnly}};
    QPointer<NativeToolbar> self(this);
    for (const auto& m : modes) {
        QAction* a = menu->addAction(QString::fromUtf8(m.title));
        a->setCheckable(true);
        // The default mode checks the icon-and-label entry, and the action group keeps only one
        // entry checked.
        a->setChecked(displayMode_ == m.mode || (m.mode == kDisplayModeIconAndLabel && displayMode_ == kDisplayModeDefault));
        group->addAction(a);
        const int mode = m.mode;
        connect(a, &QAction::triggered, menu, [self, mode] {
            if (self) self->setDisplayMode(mode);
        });
    }
    menu->addSeparator();
    QAction* customise = menu->addAction(QStringLiteral("ツールバーをカスタマイズ..."));
    // Customisation needs both permission and a delegate.
    customise->setEnabled(allowsCustomization_ && delegate_);
    connect(customise, &QAction::triggered, menu, [self] {
        if (self) self->runCustomizationPalette();
    });
    return menu;
}

ToolbarCustomizeDialog* NativeToolbar::runCustomizationPalette() {
    if (!allowsCustomization_ || !delegate_) return nullptr;
    // There is at most one dialog per toolbar; a second request raises the open dialog.
    if (dialog_) {
        dialog_->raise();
        return dialog_;
    }
    // The toolbar loads before the dialog so its items are there to show.
    ensureLoaded();
    dialog_ = new ToolbarCustomizeDialog(this, window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->open();
    return dialog_;
}

void NativeToolbar::contextMenuEvent(QContextMenuEvent* e) {
    // The guard covers the menu being deleted while exec runs; deleting a null pointer does
    // nothing.
    QPointer<QMenu> menu = makeContextMenu(this);
    menu->exec(e->globalPos());
    delete menu.data();
    e->accept();
}

bool NativeToolbar::eventFilter(QObject* watched, QEvent* e) {
    // setToolbar installs this filter on the window, so each time the window is activated the item
    // states are checked again.
    if (e->type() == QEvent::WindowActivate && watched == window()) validateVisibleItems();
    return QToolBar::eventFilter(watched, e);
}

NativeToolbar* toolbarOf(QMainWindow* window) {
    if (!window) return nullptr;
    for (NativeToolbar* tb : window->findChildren<NativeToolbar*>())
        if (!tb->detached_ && tb->parentWidget() == window) return tb;
    return nullptr;
}

void setToolbar(QMainWindow* window, NativeToolbar* toolbar) {
    if (!window || !toolbar) return;
    NativeToolbar* old = toolbarOf(window);
    if (old == toolbar) return;
    if (old) {
        // The old toolbar leaves the shared list and the window at once, but it is deleted only
        // later.
        old->detach();
        window->removeEventFilter(old);
        window->removeToolBar(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    // The toolbar loads once it sits in the window, then watches the window for activation.
    toolbar->ensureLoaded();
    window->installEventFilter(toolbar);
}

NativeToolbar* attachKindToolbar(QMainWindow* window, const QString& identifier, ToolbarDelegate* delegate,
                                 ActionDelegate click, ActionDelegate1 validate) {
    if (!window) return nullptr;
    auto* toolbar = new NativeToolbar(identifier);
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    // The mode is set before the delegate, so it is not saved; a saved or shared mode replaces it
    // when the toolbar loads.
    toolbar->setDisplayMode(kDisplayModeIconAndLabel);
    toolbar->target()->setActionHandler(std::move(click));
    toolbar->target()->setMenuValidationHandler(std::move(validate));
    toolbar->setDelegate(delegate);
    setToolbar(window, toolbar);
    return toolbar;
}

SegmentedControl* visibleControlWithTag(NativeToolbar* toolbar, int tag) {
    if (!toolbar) return nullptr;
    // Overflowed items are skipped, and only the first match is returned; control yields between
    // items.
    for (ToolbarItem* item : toolbar->visibleItems()) {
        auto* control = qobject_cast<SegmentedControl*>(item->view());
        if (control && control->tagForSegment(0) == tag) return control;
        platform::Yield();
    }
    return nullptr;
}

void applySegmentStates(NativeToolbar* toolbar, const std::function<std::optional<bool>(int tag)>& stateOf) {
    if (!toolbar) return;
    // Every item is visited, overflowed ones included. nullopt leaves a control unchanged, and a
    // control changes only when its state differs.
    for (ToolbarItem* item : toolbar->items()) {
        auto* control = qobject_cast<SegmentedControl*>(item->view());
        if (!control) continue;
        const std::optional<bool> on = stateOf(control->tagForSegment(0));
        if (on && control->isEnabledForSegment(0) != *on) control->setEnabledForSegment(*on, 0);
    }
}

} // namespace chrome
