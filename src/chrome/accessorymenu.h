#pragma once
// The menu of an open panel's accessory pop-up: one row per title, in order,
// each tagged with its position plus a base. The pop-up button shows the
// rows; choosing one only changes its selection (the rows carry no action).
#include <QStandardItemModel>

#include <cstdint>
#include <string>
#include <vector>

namespace chrome {

class AccessoryMenu {
public:
    // The role under which each row keeps its tag.
    static constexpr int TagRole = Qt::UserRole + 1;

    // Sets menu to a new menu (owned by the caller, who hands it to a
    // pop-up) named `name`, with one row per entry of items tagged
    // index + base. An empty items list gives an empty menu.
    AccessoryMenu(const std::string& name, const std::vector<std::string>& items, int64_t base,
                  QStandardItemModel*& menu);

private:
    static QStandardItemModel* makeMenu(const std::string& name, const std::vector<std::string>& items,
                                        int64_t base);
};

} // namespace chrome
