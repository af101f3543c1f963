#include "platformui/qtprompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

#include "platform/secret.h"

#include <algorithm>

namespace platform {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void makeModal(QDialog& d, WindowRef parent) {
    d.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
}

// The widest a line of a message is kept whole: the box widens for it
// (Qt's box otherwise breaks every line past half of 1000 pixels, between
// any two Japanese characters).
constexpr int kWidestWholeLine = 640;

void keepLinesWhole(QMessageBox& box, const char* labelName) {
    auto* label = box.findChild<QLabel*>(labelName);
    if (!label) return;
    int longest = 0;
    for (const QString& line : label->text().split('\n'))
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(line));
    label->setMinimumWidth(std::min(longest, kWidestWholeLine));
}

// A message box with the caution, stop or note icon and the buttons spec names.
DialogResult runDialog(WindowRef parent, const DialogSpec& spec) {
    QMessageBox box(parent);
    box.setIcon(spec.icon == DialogIcon::Stop   ? QMessageBox::Critical
                : spec.icon == DialogIcon::Note ? QMessageBox::Information
                                                : QMessageBox::Warning);
    box.setText(q(spec.message));
    box.setInformativeText(q(spec.explanation));
    keepLinesWhole(box, "qt_msgbox_label");
    keepLinesWhole(box, "qt_msgbox_informativelabel");
    QAbstractButton* action = nullptr;
    QAbstractButton* cancel = nullptr;
    QAbstractButton* alternate = nullptr;
    QAbstractButton* secondAlternate = nullptr;
    if (spec.alternateButton) alternate = box.addButton(q(*spec.alternateButton), QMessageBox::DestructiveRole);
    if (spec.secondAlternateButton)
        secondAlternate = box.addButton(q(*spec.secondAlternateButton), QMessageBox::DestructiveRole);
    if (spec.cancelButton) cancel = box.addButton(q(*spec.cancelButton), QMessageBox::RejectRole);
    if (spec.actionButton) action = box.addButton(q(*spec.actionButton), QMessageBox::AcceptRole);
    if (!action && !cancel && !alternate) action = box.addButton(QMessageBox::Ok);
    if (spec.cancelIsDefault && cancel) box.setDefaultButton(qobject_cast<QPushButton*>(cancel));
    else if (action) box.setDefaultButton(qobject_cast<QPushButton*>(action));
    if (cancel) box.setEscapeButton(cancel);
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    if (pressed && pressed == alternate) return DialogResult::Alternate;
    if (pressed && pressed == secondAlternate) return DialogResult::SecondAlternate;
    if (pressed && pressed == cancel) return DialogResult::Cancel;
    if (pressed && pressed == action) return DialogResult::Action;
    return DialogResult::None;
}

// A save dialog that completes the typed name with the file type's extension
// before it accepts, so that its replace question is asked about the file
// really written. Qt's default suffix completes a name without any extension
// as the dialog reads it, also while the name field has the focus (where
// selectFile would leave the field as typed). A name that ends in another
// extension ("memo.md"), or a row picked in the list, gets the extension
// here, in the name field itself.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const FileDialogSpec& spec)
        : QFileDialog(parent), extensions_(spec.extensions), newNameOnly_(spec.newNameOnly),
          replaceQuestion_(spec.replaceQuestion) {
        if (!extensions_.empty()) setDefaultSuffix(q(extensions_.front()));
        if (newNameOnly_) setOption(QFileDialog::DontConfirmOverwrite, true);
    }

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
            const std::string typed = files.first().toStdString();
            const QString fixed = q(SavePathWithExtension(typed, extensions_));
            if (fixed.toStdString() != typed) {
                selectFile(fixed);  // its folder, and no row picked any more
                if (auto* field = findChild<QLineEdit*>("fileNameEdit")) field->setText(QFileInfo(fixed).fileName());
            }
        }
        if (newNameOnly_ && refuseTakenName()) return;
        if (replaceDeclined()) return;
        QFileDialog::accept();
    }

private:
    // The caller's question about an existing file, asked in place of the
    // dialog's own (so that never two come in a row): true when it was not
    // answered with its action button, and the dialog stays open.
    bool replaceDeclined() {
        if (!replaceQuestion_ || newNameOnly_) return false;
        setOption(QFileDialog::DontConfirmOverwrite, false);
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return false;
        const QFileInfo chosen(files.first());
        if (!chosen.exists() || chosen.isDir()) return false;
        QApplication::setOverrideCursor(Qt::WaitCursor);  // the file may take a moment to read
        const std::optional<DialogSpec> question = replaceQuestion_(files.first().toStdString());
        QApplication::restoreOverrideCursor();
        if (!question) return false;
        if (runDialog(this, *question) == DialogResult::Action) {
            setOption(QFileDialog::DontConfirmOverwrite, true);
            return false;
        }
        focusNameField();
        return true;
    }

    // The name field ready to type over.
    void focusNameField() {
        if (auto* field = findChild<QLineEdit*>("fileNameEdit")) {
            field->setFocus();
            field->selectAll();
        }
    }

    // A taken name (a link, also one that leads nowhere, counts) is told and
    // the dialog stays open for another name. A folder's name typed or
    // picked opens that folder as the dialog always does.
    bool refuseTakenName() {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return false;
        const QFileInfo chosen(files.first());
        if (chosen.isDir() || (!chosen.exists() && !chosen.isSymLink())) return false;
        DialogSpec taken;
        taken.message = "「" + chosen.fileName().toStdString() + "」という名前の項目が既にあります。";
        taken.explanation = "既にある項目は置き換えられません。別の名前を指定してください。";
        runDialog(this, taken);
        // The refused entry is no longer picked in the list, so the next
        // name typed is the one taken; the name field is ready to type over.
        for (const char* view : {"listView", "treeView"})
            if (auto* v = findChild<QAbstractItemView*>(view); v && v->selectionModel())
                v->selectionModel()->clearSelection();
        focusNameField();
        return true;
    }

    std::vector<std::string> extensions_;
    bool newNameOnly_ = false;
    std::function<std::optional<DialogSpec>(const std::string&)> replaceQuestion_;
};

// Adds the accessory pop-up to a non-native file dialog.
QComboBox* addAccessory(QFileDialog& d, const FileDialogSpec& spec) {
    if (spec.accessoryItems.empty()) return nullptr;
    auto* grid = qobject_cast<QGridLayout*>(d.layout());
    if (!grid) return nullptr;
    auto* box = new QComboBox(&d);
    for (const auto& it : spec.accessoryItems) box->addItem(q(it));
    box->setCurrentIndex(spec.accessorySelection);
    int row = grid->rowCount();
    grid->addWidget(new QLabel(q(spec.accessoryTitle), &d), row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

std::optional<FileChoice> runFileDialog(QFileDialog& d, WindowRef parent, const FileDialogSpec& spec) {
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!spec.title.empty()) d.setWindowTitle(q(spec.title));
    // Without a folder of its own a dialog starts in the home folder, not in
    // whatever folder the program happened to be started from.
    d.setDirectory(spec.startFolder.empty() ? QDir::homePath() : q(spec.startFolder));
    if (!spec.prompt.empty()) d.setLabelText(QFileDialog::Accept, q(spec.prompt));
    SetExtensionFilter(d, spec.extensions);
    QComboBox* acc = addAccessory(d, spec);
    makeModal(d, parent);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return FileChoice{d.selectedFiles().first().toStdString(), acc ? acc->currentIndex() : 0};
}

} // namespace

std::string SavePathWithExtension(const std::string& path, const std::vector<std::string>& extensions) {
    if (extensions.empty() || path.empty()) return path;
    const QString name = QFileInfo(q(path)).fileName();
    for (const auto& e : extensions) {
        const QString suffix = "." + q(e);
        if (name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) return path;
    }
    return path + "." + extensions.front();
}

void SetExtensionFilter(QFileDialog& dialog, const std::vector<std::string>& extensions) {
    if (extensions.empty()) return;
    QStringList patterns;
    for (const auto& e : extensions) patterns << "*." + q(e);
    dialog.setNameFilter(patterns.join(' '));
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
}

QTranslator* InstallQtJapanese(QObject* owner) {
    auto* t = new QTranslator(owner);
    if (!t->load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return nullptr;
    }
    return t;
}

DialogResult QtPrompts::showDialog(WindowRef parent, const DialogSpec& spec) { return runDialog(parent, spec); }

void QtPrompts::messageBox(const std::string& text) {
    QMessageBox box;
    box.setText(q(text));
    keepLinesWhole(box, "qt_msgbox_label");
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::string QtPrompts::askPassword(WindowRef parent, const std::string& prompt) {
    QDialog d(parent);
    d.setWindowTitle("Quilmere");
    auto* lay = new QVBoxLayout(&d);
    auto* label = new QLabel(q(prompt), &d);
    label->setAlignment(Qt::AlignCenter);
    auto* field = new QLineEdit(&d);
    field->setEchoMode(QLineEdit::Password);
    auto* ok = new QPushButton("OK", &d);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    lay->addWidget(label);
    lay->addWidget(field);
    lay->addWidget(ok, 0, Qt::AlignCenter);
    makeModal(d, parent);
    d.exec();
    return TakePasswordEntry(field);
}

std::string TakePasswordEntry(QLineEdit* field) {
    // The copy shares the field's characters; once the field lets them go
    // (its undo history with them), the copy is their only holder.
    QString typed = field->text();
    field->setText(QString());
    std::string utf8 = SecretUtf8(typed);
    WipeSecret(typed);
    return utf8;
}

std::optional<FileChoice> QtPrompts::openFile(WindowRef parent, const FileDialogSpec& spec) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(d, parent, spec);
}

std::optional<FileChoice> QtPrompts::saveFile(WindowRef parent, const FileDialogSpec& spec) {
    SaveDialog d(parent, spec);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    if (!spec.defaultName.empty()) d.selectFile(q(spec.defaultName));
    return runFileDialog(d, parent, spec);
}

std::optional<std::string> QtPrompts::selectFolder(WindowRef parent, const FileDialogSpec& spec) {
    QFileDialog d(parent);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly, true);
    auto r = runFileDialog(d, parent, spec);
    if (!r) return std::nullopt;
    return r->path;
}

} // namespace platform
