#include "chrome/openpanel.h"

#include "chrome/accessorymenu.h"
#include "foundation/nsglobals.h"
#include "foundation/opendialog.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platformui/qtprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace chrome {

const std::vector<std::string> kEncodingRows = {"Unicode（UTF-8）", "Unicode（UTF-16）", "日本語（Shift JIS）",
                                                "日本語（EUC）"};
const char* const kEncodingLabel = "テキストエンコーディング：";
const char* const kAViewMenuIdentifier = "AViewMenuIdentifier";

std::string EncodingOfRow(int64_t position) {
    switch (position) {
    case 0: return "UTF-8";
    case 1: return "UTF-16";
    case 2: return "Shift-JIS";
    case 3: return "EUC";
    default: return "デフォルト";
    }
}

namespace {

// The file types a mode takes; none (any file) for the folder mode and the
// modes without a type.
std::vector<std::string> typesOfMode(int mode) {
    switch (mode) {
    case kPanelTextFile: return {"txt"};
    // Calendar exports, whose text the converter window turns into documents.
    case kPanelTextOrCalendar: return {"txt", "ics"};
    default: return {};
    }
}

bool hasTypeOfMode(const QString& path, int mode) {
    for (const std::string& e : typesOfMode(mode))
        if (path.endsWith("." + QString::fromStdString(e), Qt::CaseInsensitive)) return true;
    return false;
}

// A frame given with its origin at the lower left of a view of that height,
// as a widget geometry (origin at the top left).
QRect frameIn(const NSGlobals::NSRect& r, int viewHeight) {
    int h = int(r.height);
    return QRect(int(r.x), viewHeight - int(r.y) - h, int(r.width), h);
}

// The panel: a non-native file dialog with the accessory view under its
// file list. In a mode with file types a file of another type is not
// accepted.
class OpenPanelDialog : public QFileDialog {
public:
    OpenPanelDialog(QWidget* parent, int mode, const std::vector<std::string>& rows)
        : QFileDialog(parent), mode_(mode) {
        setObjectName("AccessoryPanel");
        setOption(QFileDialog::DontUseNativeDialog, true);
        setAcceptMode(QFileDialog::AcceptOpen);
        setDirectory(QDir::homePath());
        if (mode == kPanelFolder) {
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            setFileMode(QFileDialog::ExistingFile);
            platform::SetExtensionFilter(*this, typesOfMode(mode));
        }
        accessory_ = AccessoryPanel::MakeAccessoryView(rows, this);
        if (auto* grid = qobject_cast<QGridLayout*>(layout()))
            grid->addWidget(accessory_, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignHCenter);
    }

    QWidget* accessoryView() const { return accessory_; }

    // What the panel answers: the first pop-up of the accessory view gives
    // the position; cancelled gives (-1, "").
    std::pair<int64_t, std::string> answer(int result) const {
        if (result != QDialog::Accepted || selectedFiles().isEmpty()) return {-1, ""};
        std::string path = selectedFiles().first().toStdString();
        for (QObject* child : accessory_->children()) {
            if (platform::EqualsCI(child->metaObject()->className(), "QComboBox"))
                return {static_cast<QComboBox*>(child)->currentIndex(), path};
        }
        return {-1, path};
    }

protected:
    void accept() override {
        if (!typesOfMode(mode_).empty()) {
            QStringList files = selectedFiles();
            if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && !hasTypeOfMode(files.first(), mode_))
                return;  // only files of the mode's types can be chosen
        }
        QFileDialog::accept();
    }

private:
    int mode_;
    QWidget* accessory_ = nullptr;
};

bool realDialogs() { return dynamic_cast<platform::QtPrompts*>(&platform::prompts()) != nullptr; }

platform::FileDialogSpec promptSpec(int mode, const std::vector<std::string>& rows) {
    platform::FileDialogSpec spec;
    spec.accessoryTitle = kEncodingLabel;
    spec.accessoryItems = rows;
    spec.accessorySelection = 0;
    spec.extensions = typesOfMode(mode);
    return spec;
}

std::pair<int64_t, std::string> fromPrompt(const std::optional<platform::FileChoice>& c) {
    if (!c) return {-1, ""};
    return {c->accessorySelection, c->path};
}

} // namespace

QWidget* AccessoryPanel::MakeAccessoryView(const std::vector<std::string>& rows, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName("AccessoryView");

    auto* label = new QLabel(QString::fromUtf8(kEncodingLabel), view);
    label->setObjectName("Label");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* popup = new QComboBox(view);
    popup->setObjectName("PopUpButton");
    QStandardItemModel* menu = nullptr;
    AccessoryMenu(kAViewMenuIdentifier, rows, 1, menu);
    menu->setParent(popup);
    popup->setModel(menu);
    popup->setCurrentIndex(rows.empty() ? -1 : 0);

    // The design frames (origin at the lower left), grown where this
    // system's pop-up needs more height.
    const NSGlobals::NSRect viewFrame = NSGlobals::NSMakeRect(0, 0, 330, 25);
    const NSGlobals::NSRect labelFrame = NSGlobals::NSMakeRect(0, 0, 160, 22);
    NSGlobals::NSRect popupFrame = NSGlobals::NSMakeRect(160, 2, 160, 22);
    popupFrame.height = std::max(popupFrame.height, double(popup->sizeHint().height()));
    int viewHeight = std::max(int(viewFrame.height), int(popupFrame.y + popupFrame.height));
    view->setFixedSize(int(viewFrame.width), viewHeight);
    label->setGeometry(frameIn(labelFrame, viewHeight));
    popup->setGeometry(frameIn(popupFrame, viewHeight));
    return view;
}

AccessoryPanel::AccessoryPanel(int mode, QWidget* window, ActionDelegate handler) {
    QObject* context = window ? static_cast<QObject*>(window) : static_cast<QObject*>(qApp);
    if (!realDialogs()) {
        // Answered from the installed prompts, after this constructor has
        // returned, as the sheet's completion would be.
        QPointer<QWidget> parent(window);
        QTimer::singleShot(0, context, [mode, parent, handler] {
            auto [position, path] = fromPrompt(platform::prompts().openFile(parent, promptSpec(mode, kEncodingRows)));
            if (handler) handler(position, path);
        });
        return;
    }
    auto* panel = new OpenPanelDialog(window, mode, kEncodingRows);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Each panel keeps its own handler: two sheets over two windows answer
    // their own callers.
    // The handler may open dialogs of its own, whose event loops would
    // delete the panel while it is still closing: it runs once the panel's
    // closing has returned.
    QObject::connect(panel, &QDialog::finished, panel, [panel, handler, context](int result) {
        auto [position, path] = panel->answer(result);
        panel->deleteLater();
        if (handler)
            QTimer::singleShot(0, context, [handler, position = position, path = path] { handler(position, path); });
    });
    panel->open();
}

void RunOpenDialogWithAview(const std::vector<std::string>& rows, std::string& path, int64_t& index,
                            bool folders) {
    path.clear();
    index = -1;
    int mode = folders ? kPanelFolder : kPanelTextFile;
    if (!realDialogs()) {
        auto [position, chosen] = fromPrompt(platform::prompts().openFile(nullptr, promptSpec(mode, rows)));
        index = position;
        path = chosen;
        return;
    }
    OpenPanelDialog panel(nullptr, mode, rows);
    panel.setWindowModality(Qt::ApplicationModal);
    int result = panel.exec();
    auto [position, chosen] = panel.answer(result);
    index = position;
    path = chosen;
}

void InstallOpenDialogWithAview() { Globals::setOpenDialogRunner(&RunOpenDialogWithAview); }

} // namespace chrome
