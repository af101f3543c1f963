/*
 * Builds the accessory pop-up's item model, one non-editable row per title, and hands it back
 * through the constructor's reference argument.
 */
#include "chrome/accessorymenu.h"

#include "platform/yield.h"

namespace chrome {

AccessoryMenu::AccessoryMenu(const std::string& name, const std::vector<std::string>& items, int64_t base,
                             QStandardItemModel*& menu) {
    menu = makeMenu(name, items, base);
}

QStandardItemModel* AccessoryMenu::makeMenu(const std::string& name, const std::vector<std::string>& items,
                                            int64_t base) {
    auto* menu = new QStandardItemModel();
    menu->setObjectName(QString::fromStdString(name));
    for (size_t i = 0; i < items.size(); ++i) {
        auto* row = new QStandardItem(QString::fromStdString(items[i]));
        // The tag is the row's index plus base: with base 3, the second title (index 1) is tagged
        // 4.
        row->setData(QVariant::fromValue<qlonglong>(qlonglong(i) + base), TagRole);
        row->setEditable(false);
        menu->appendRow(row);
        platform::Yield();
    }
    return menu;
}

} // namespace chrome
