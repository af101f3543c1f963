/*
 * Mirrors a NativeToolbar in two lists: the toolbar's current items on the left, and on the right
 * a row for each allowed identifier the toolbar can make a palette item for. Each action changes
 * the toolbar itself, and refresh then rebuilds both lists from it, so the lists hold no state of
 * their own. Every row carries its identifier under kIdentifierRole, which toolbarIdentifiers and
 * paletteIdentifiers read back. updateButtons runs after each rebuild and each selection change,
 * so a button is enabled only when the current rows allow its action. toolbar_ is a QPointer: once
 * it is null, refresh leaves both lists empty and each action returns early.
 */
#include "chrome/toolbarcustomize.h"

#include "chrome/toolbar.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace chrome {

namespace {

// Rows keep their identifier under this role, apart from the label they show, so identifiers are
// never read from the label text.
constexpr int kIdentifierRole = Qt::UserRole;

// Space and flexible-space items may appear on the toolbar any number of times, so refresh never
// disables their palette rows.
bool isSpaceIdentifier(const QString& id) {
    return id == QLatin1String(kToolbarSpaceItemIdentifier) || id == QLatin1String(kToolbarFlexibleSpaceItemIdentifier);
}

// The caller owns the new row until a list's addItem takes it. Only a SegmentedControl view gives
// the row an icon, taken from segment 0.
QListWidgetItem* rowFor(ToolbarItem* item, const QPalette& palette) {
    auto* row = new QListWidgetItem(item->paletteLabel());
    row->setData(kIdentifierRole, item->itemIdentifier());
    row->setToolTip(item->toolTip());
    if (auto* control = qobject_cast<SegmentedControl*>(item->view()))
        row->setIcon(iconFor(control->imageForSegment(0), palette));
    return row;
}

} // namespace

// The lists and buttons are all created before the connections and before refresh, because refresh
// and updateButtons use each of them.
ToolbarCustomizeDialog::ToolbarCustomizeDialog(NativeToolbar* toolbar, QWidget* parent)
    : QDialog(parent), toolbar_(toolbar) {
    setObjectName(QStringLiteral("ToolbarCustomizeDialog"));
    setWindowTitle(QStringLiteral("ツールバーのカスタマイズ"));

    toolbarList_ = new QListWidget(this);
    toolbarList_->setObjectName(QStringLiteral("toolbarList"));
    paletteList_ = new QListWidget(this);
    paletteList_->setObjectName(QStringLiteral("paletteList"));

    addButton_ = new QPushButton(QStringLiteral("追加"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    removeButton_ = new QPushButton(QStringLiteral("削除"), this);
    removeButton_->setObjectName(QStringLiteral("removeButton"));
    upButton_ = new QPushButton(QStringLiteral("上へ"), this);
    upButton_->setObjectName(QStringLiteral("upButton"));
    downButton_ = new QPushButton(QStringLiteral("下へ"), this);
    downButton_->setObjectName(QStringLiteral("downButton"));
    auto* defaultsButton = new QPushButton(QStringLiteral("デフォルトに戻す"), this);
    defaultsButton->setObjectName(QStringLiteral("defaultsButton"));
    auto* doneButton = new QPushButton(QStringLiteral("完了"), this);
    doneButton->setObjectName(QStringLiteral("doneButton"));
    doneButton->setDefault(true);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addSpacing(12);
    buttons->addWidget(upButton_);
    buttons->addWidget(downButton_);
    buttons->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("ツールバーの項目"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("使用できる項目"), this), 0, 2);
    grid->addWidget(toolbarList_, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(paletteList_, 1, 2);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(defaultsButton);
    bottom->addStretch(1);
    bottom->addWidget(doneButton);

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(bottom);

    connect(addButton_, &QPushButton::clicked, this, &ToolbarCustomizeDialog::addSelected);
    connect(removeButton_, &QPushButton::clicked, this, &ToolbarCustomizeDialog::removeSelected);
    // Up and down pass an offset of -1 or 1 to moveSelected.
    connect(upButton_, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { moveSelected(1); });
    connect(defaultsButton, &QPushButton::clicked, this, &ToolbarCustomizeDialog::restoreDefaults);
    connect(doneButton, &QPushButton::clicked, this, &QDialog::accept);
    // A double-click adds the palette's current item; addSelected itself ignores a disabled row.
    connect(paletteList_, &QListWidget::itemDoubleClicked, this, [this] { addSelected(); });
    connect(toolbarList_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    connect(paletteList_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });

    refresh();
}

QStringList ToolbarCustomizeDialog::toolbarIdentifiers() const {
    QStringList ids;
    for (int i = 0; i < toolbarList_->count(); ++i) ids.append(toolbarList_->item(i)->data(kIdentifierRole).toString());
    return ids;
}

QStringList ToolbarCustomizeDialog::paletteIdentifiers() const {
    QStringList ids;
    for (int i = 0; i < paletteList_->count(); ++i) ids.append(paletteList_->item(i)->data(kIdentifierRole).toString());
    return ids;
}

// clear resets the selections, so the selected rows are read first and restored afterwards. The
// toolbar row is clamped to the last row: row 5 of a list now 3 long becomes row 2. The palette
// row is restored only if it is still in range.
void ToolbarCustomizeDialog::refresh() {
    const int toolbarRow = toolbarList_->currentRow();
    const int paletteRow = paletteList_->currentRow();
    toolbarList_->clear();
    paletteList_->clear();
    if (!toolbar_) {
        updateButtons();
        return;
    }
    QStringList present;
    for (ToolbarItem* item : toolbar_->items()) {
        toolbarList_->addItem(rowFor(item, palette()));
        present.append(item->itemIdentifier());
    }
    for (const QString& id : toolbar_->allowedItemIdentifiers()) {
        // The palette item only supplies the row's data and is freed at the end of each pass; an
        // identifier with no item gets no row.
        std::unique_ptr<ToolbarItem> item = toolbar_->makePaletteItem(id);
        if (!item) continue;
        QListWidgetItem* row = rowFor(item.get(), palette());
        // An item other than a space appears in the toolbar at most once.
        if (!isSpaceIdentifier(id) && present.contains(id)) row->setFlags(row->flags() & ~Qt::ItemIsEnabled);
        paletteList_->addItem(row);
    }
    if (toolbarRow >= 0 && toolbarList_->count() > 0) toolbarList_->setCurrentRow(std::min(toolbarRow, toolbarList_->count() - 1));
    if (paletteRow >= 0 && paletteRow < paletteList_->count()) paletteList_->setCurrentRow(paletteRow);
    updateButtons();
}

// Add needs an enabled palette row, so an item already on the toolbar cannot be added again. Up
// needs a row above the selection and down a row below it.
void ToolbarCustomizeDialog::updateButtons() {
    const int row = toolbarList_->currentRow();
    QListWidgetItem* pick = paletteList_->currentItem();
    addButton_->setEnabled(toolbar_ && pick && (pick->flags() & Qt::ItemIsEnabled));
    removeButton_->setEnabled(toolbar_ && row >= 0);
    upButton_->setEnabled(toolbar_ && row > 0);
    downButton_->setEnabled(toolbar_ && row >= 0 && row + 1 < toolbarList_->count());
}

void ToolbarCustomizeDialog::addSelected() {
    QListWidgetItem* pick = paletteList_->currentItem();
    if (!toolbar_ || !pick || !(pick->flags() & Qt::ItemIsEnabled)) return;
    const int row = toolbarList_->currentRow();
    // The new item goes just after the selected toolbar row, or at the end when none is selected:
    // with row 2 selected it is inserted at 3.
    const int at = row >= 0 ? row + 1 : toolbarList_->count();
    toolbar_->insertItemWithItemIdentifier(pick->data(kIdentifierRole).toString(), at);
    refresh();
    // The new item is selected, clamped to the last row so the index stays in range whatever the
    // rebuilt list holds.
    toolbarList_->setCurrentRow(std::min(at, toolbarList_->count() - 1));
}

void ToolbarCustomizeDialog::removeSelected() {
    const int row = toolbarList_->currentRow();
    if (!toolbar_ || row < 0) return;
    // refresh keeps the same row index, clamped, so the following item, or the new last one,
    // becomes selected.
    toolbar_->removeItemAtIndex(row);
    refresh();
}

void ToolbarCustomizeDialog::moveSelected(int delta) {
    const int row = toolbarList_->currentRow();
    if (!toolbar_ || row < 0) return;
    // The order comes from the toolbar and is checked against it, because the list row may not
    // match its items; a move out of range does nothing.
    QStringList ids = toolbar_->itemIdentifiers();
    const int to = row + delta;
    if (row >= ids.size() || to < 0 || to >= ids.size()) return;
    // Moving row 1 by +1 swaps items 1 and 2; the whole new order is then written back to the
    // toolbar.
    ids.move(row, to);
    toolbar_->setItemIdentifiers(ids);
    refresh();
    toolbarList_->setCurrentRow(to);
}

void ToolbarCustomizeDialog::restoreDefaults() {
    if (!toolbar_) return;
    toolbar_->setItemIdentifiers(toolbar_->defaultItemIdentifiers());
    refresh();
}

} // namespace chrome
