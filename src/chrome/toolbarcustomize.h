#pragma once
// The toolbar's customisation dialog: the toolbar's items on the left, the
// items the user may place on the right. Every change goes to the toolbar at
// once (saved and shared with the other toolbars of its identifier);
// "完了" closes the dialog.
#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;

namespace chrome {

class NativeToolbar;

class ToolbarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolbarCustomizeDialog(NativeToolbar* toolbar, QWidget* parent = nullptr);

    // The identifiers the lists show, in order.
    QStringList toolbarIdentifiers() const;
    QStringList paletteIdentifiers() const;

    // The same as the buttons, for the selected rows.
    void addSelected();      // the palette's selected item, after the toolbar's selected row (else at the end)
    void removeSelected();
    void moveSelected(int delta);
    void restoreDefaults();

    QListWidget* toolbarList() const { return toolbarList_; }
    QListWidget* paletteList() const { return paletteList_; }

private:
    void refresh();
    void updateButtons();

    QPointer<NativeToolbar> toolbar_;
    QListWidget* toolbarList_ = nullptr;
    QListWidget* paletteList_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
};

} // namespace chrome
