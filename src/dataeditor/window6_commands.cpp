// The data editor's open and save commands: the factory copy, the user copy,
// a chosen file; save, save as and the text export; the data folder shown in
// the file manager. Also the pages' readers and writers as the window runs
// them.
#include "dataeditor/window6.h"

#include "dataeditor/btagtextfolder.h"
#include "dataeditor/datafile.h"
#include "dataeditor/datalocations.h"
#include "dataeditor/recordkeepingitem.h"
#include "dataeditor/textforms.h"
#include "dataeditor/toolbarrows.h"
#include "dataeditor/wizdfile.h"
#include "foundation/caution.h"
#include "foundation/filehelpers.h"
#include "platform/prompts.h"
#include "platformui/desktop.h"
#include "platformui/unfinishedsaves.h"
#include "shell/filetypes.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTreeWidget>

namespace dataeditor {

namespace {

const char* const kNotInstalled = "Quilmeret IIIがインストールされていないので、処理できません。";
const char* const kNotInstalledExplanation =
    "アプリケーションフォルダ以外にインストールしている場合は「開く」ボタンを押して選択して下さい。";
const char* const kFileMissing = "ファイルを取得できませんでした。";
const char* const kSupportFolderMissing = "Quilmeret IIIフォルダを取得できませんでした。";
const char* const kDataFolderMissing = "Quilmeret Dataフォルダを取得できませんでした。";

Window6::FolderOpener& folderOpener() {
    static Window6::FolderOpener opener;
    return opener;
}

std::string quoted(const std::string& name) { return "「" + name + "」"; }

// One file, also under two spellings of its path (by device and inode).
bool sameFile(const platform::FolderItem& a, const platform::FolderItem& b) {
    return (!a.isNull() && a == b) || platform::samePlainFile(a, b);
}

const char* const kChangedOnDisk = "は、開いたあとまたは保存したあとに、ほかのアプリケーションによって変更されています。上書きしますか？";
const char* const kChangedOnDiskExplanation =
    "上書きすると、ほかのアプリケーションによる変更は失われます。別名で保存すると、そのファイルはそのまま残ります。";

} // namespace

void Window6::setFolderOpener(FolderOpener opener) { folderOpener() = std::move(opener); }

// ---- Locations ------------------------------------------------------------------------

platform::FolderItem Window6::OpenStdGetFile(const std::string& kind) {
    platform::FolderItem app = FindNotebookApplication();
    if (app.isNull()) {
        if (Globals::gCautionDlg(this, 2, "", "", "開く", kNotInstalled, kNotInstalledExplanation) != 2) return {};
        // The application is a bundle folder here, so the user picks a folder.
        platform::FileDialogSpec spec;
        std::optional<std::string> picked = platform::prompts().selectFolder(this, spec);
        if (!picked) return {};
        app = platform::FolderItem(*picked);
    }
    const std::optional<DataKind> k = KindFromName(kind);
    Located located = k ? FactoryCopy(app, *k) : Located{{}, LocateFailure::FileMissing};
    if (!located.found()) {
        Globals::gCautionDlg1(this, kind + kFileMissing, "");
        return {};
    }
    return located.file;
}

platform::FolderItem Window6::OpenAsupGetFile(const std::string& kind) {
    const std::optional<DataKind> k = KindFromName(kind);
    Located located = k ? UserCopy(*k) : Located{{}, LocateFailure::FileMissing};
    switch (located.failure) {
    case LocateFailure::None: return located.file;
    case LocateFailure::SupportFolderMissing: Globals::gCautionDlg1(this, kSupportFolderMissing, ""); break;
    case LocateFailure::DataFolderMissing: Globals::gCautionDlg1(this, kind + kDataFolderMissing, ""); break;
    case LocateFailure::FileMissing: Globals::gCautionDlg1(this, kind + kFileMissing, ""); break;
    }
    return {};
}

platform::FolderItem Window6::GetDataFolder() { return UserDataFolder(); }

// ---- Open commands ------------------------------------------------------------------------

bool Window6::openOnPage(DataKind kind, const platform::FolderItem& file) {
    const int before = page();
    // Taken before the read: a change made while reading shows at the save.
    openedStamp_ = platform::fileStamp(file);
    pagePanel1_->setCurrentIndex(KindPage(kind));
    bool taken = false;
    switch (kind) {
    case DataKind::Btag: taken = LoadBtag(file); break;
    case DataKind::Ckid: taken = LoadCkid(file); break;
    case DataKind::Wizd: taken = LoadWizd(file); break;
    case DataKind::Word: taken = LoadWord(file); break;
    }
    // A refused file changes nothing: the title, the current file and the
    // toolbar stay those of the page shown before, so "save" never writes
    // one kind into another kind's file.
    if (!taken) pagePanel1_->setCurrentIndex(before);
    // The list now holds the file: edits of the contents it replaced, kept
    // only when the user chose not to save them, are gone.
    else wChanged(false);
    // A save of the file that did not finish is told, whether it opened or not.
    platform::TellUnfinishedSaves(this, file);
    return taken;
}

void Window6::OpenStd(const std::string& kind) {
    platform::FolderItem file = OpenStdGetFile(kind);
    const std::optional<DataKind> k = KindFromName(kind);
    if (file.isNull() || !k || !openOnPage(*k, file)) return;
    boundToNoFile(file.name());
}

void Window6::OpenAsup(const std::string& kind) {
    platform::FolderItem file = OpenAsupGetFile(kind);
    const std::optional<DataKind> k = KindFromName(kind);
    if (file.isNull() || !k || !openOnPage(*k, file)) return;
    setTitle(file.name());
    bindToFile(file);
    ToolbarItemEnabled(true, true, true);
}

void Window6::OpenFileDoc(int tag) {
    const std::optional<ToolbarRow> row = ToolbarRowOfTag(tag);
    if (!row || row->command != RowCommand::OpenFile) return;
    const DataKind kind = row->kind;
    platform::FileDialogSpec spec;  // data files have no extension to filter by
    std::optional<platform::FileChoice> choice = platform::prompts().openFile(this, spec);
    if (!choice || choice->path.empty()) return;
    platform::FolderItem file(choice->path);
    if (!openOnPage(kind, file)) return;
    std::string body, extension;
    Globals::gExtractBodyAndExtn(file.name(), body, extension);
    setTitle(body);
    bindToFile(file);
    ToolbarItemEnabled(true, true, true);
}

void Window6::bindToFile(const platform::FolderItem& file) {
    pFI = file;
    pFIStamp_ = openedStamp_;
    fromText_ = false;
}

void Window6::ShowQuilDataFolder() {
    const platform::FolderItem folder = NotebookDataFolder();
    if (folder.isNull()) return;
    // No file manager to start (none installed, or none the desktop names);
    // told also when the window has gone by then.
    const auto failed = [window = QPointer<Window6>(this), folder] {
        Globals::gCautionDlg1(window.data(), "フォルダ" + quoted(folder.name()) + "を表示できませんでした。",
                              "フォルダを表示するファイルマネージャを起動できませんでした。\nフォルダの場所：" +
                                  folder.nativePath());
    };
    if (!folderOpener()) platform::OpenWithDesktop(folder.nativePath(), failed);
    else if (!folderOpener()(folder.nativePath())) failed();
}

// ---- Save commands ----------------------------------------------------------------------------

std::optional<platform::FolderItem> Window6::askSaveTarget(const std::string& mode) {
    platform::FileDialogSpec spec;
    spec.defaultName = Title();
    if (mode == "text") {
        if (page() != KindPage(DataKind::Btag)) spec.extensions = {"txt"};
    } else {
        platform::FolderItem folder = GetDataFolder();
        if (folder.isFolder()) spec.startFolder = folder.nativePath();
    }
    std::optional<platform::FileChoice> choice = platform::prompts().saveFile(this, spec);
    if (!choice || choice->path.empty()) return std::nullopt;
    return platform::FolderItem(choice->path);
}

bool Window6::SaveFile(const std::string& mode) {
    commitOpenCell();
    if (page() == kPageEmpty) return false;
    // Without a current file (an item put back into the toolbar arrives
    // enabled) "save" asks for a file as "saveAs" does.
    std::string how = (mode == "save" && pFI.isNull()) ? "saveAs" : mode;
    if (how == "save") how = modeForChangedFile();
    if (how.empty()) return false;
    platform::FolderItem target = pFI;
    if (how != "save") {
        std::optional<platform::FolderItem> chosen = askSaveTarget(how);
        if (!chosen) return false;
        target = *chosen;
    }
    if (!folderTakesSave(target, how)) return false;
    if (how == "text") return WriteText(target, page());
    if (!writePage(target, how)) return false;
    // Imported text saved as a data file is that file's contents from now
    // on: the title names it and "保存" writes it.
    if (how == "saveAs" && fromText_ && pFI.isNull()) {
        openedStamp_ = platform::fileStamp(target);
        bindToFile(target);
        std::string body, extension;
        Globals::gExtractBodyAndExtn(target.name(), body, extension);
        setTitle(body);
    }
    // What is on disk now is what was written: the next "save" asks only
    // when it changes again. The current file may have been chosen under
    // another spelling of its path (a linked folder): the same file by
    // device and inode.
    if (sameFile(target, pFI)) pFIStamp_ = platform::fileStamp(pFI);
    // Only a file the list can be opened from again holds the edits: the
    // text export leaves the mark as it was.
    wChanged(false);
    return true;
}

std::string Window6::modeForChangedFile() {
    const std::optional<platform::FileStamp> now = platform::fileStamp(pFI);
    // A file gone from its place is not overwritten: the save makes it anew.
    if (!now || now == pFIStamp_) return "save";
    // The other program's file is lost by "上書き": Return does not choose
    // it, so that two Returns after the close question cannot.
    platform::DialogSpec spec;
    spec.message = quoted(pFI.name()) + kChangedOnDisk;
    spec.explanation = kChangedOnDiskExplanation;
    spec.alternateButton = "別名で保存";
    spec.cancelButton = "キャンセル";
    spec.actionButton = "上書き";
    spec.cancelIsDefault = true;
    switch (platform::prompts().showDialog(this, spec)) {
    case platform::DialogResult::Alternate: return "saveAs";
    case platform::DialogResult::Action: return "save";
    default: return "";
    }
}

namespace {

// The folder in which a save to target writes its new file: a link's file's
// own folder, or for the tag folder's export the folder itself when it is
// there already.
platform::FolderItem folderOfNewFile(const platform::FolderItem& target, const std::string& mode) {
    if (mode == "text" && target.isFolder()) return target;
    return platform::newFileFolder(target);
}

} // namespace

// Told before anything is written: a save that makes a new file needs a
// folder that takes one (a file there already that the user may change is
// written in place where the folder refuses the new file), and a folder
// removed since the file was opened is named as missing.
bool Window6::folderTakesSave(const platform::FolderItem& target, const std::string& mode) {
    if (target.isRegularFile() && platform::userMayWrite(target)) return true;
    const platform::FolderItem folder = folderOfNewFile(target, mode);
    const std::string message = quoted(target.name()) + "を保存できませんでした。";
    if (!folder.isNull() && !folder.exists()) {
        Globals::gCautionDlg1(this, message, "フォルダ" + quoted(folder.name()) + "が見つかりません。");
        return false;
    }
    const int refusal = platform::newFileRefusal(folder);
    if (refusal == 0 || !folder.isFolder()) return true;
    Globals::gCautionDlg1(this, message,
                          "フォルダ" + quoted(folder.name()) + "に新しいファイルを作成できません" +
                              platform::failureNote(refusal) + "。");
    return false;
}

bool Window6::writePage(const platform::FolderItem& file, const std::string& mode) {
    switch (page()) {
    case 1: return WriteBtag(file, mode);
    case 2: return WriteCkid(file, mode);
    case 3: return WriteWizd(file, mode);
    case 4: return WriteWord(file, mode);
    default: return false;
    }
}

// ---- Readers and writers --------------------------------------------------------------------------

namespace {

// The text a cell's value holds, read where it lies (a value of another
// type is made its text first).
QStringView textIn(QVariant& value) {
    if (value.typeId() != QMetaType::QString) value = value.toString();
    return *static_cast<const QString*>(value.constData());
}

// The word list's rows as the writer takes them: a row's kept record, else
// its cells and then the record made of them to keep. Each row is looked up
// once for all three (a lookup checks the list's pending sort).
class WordListRows : public WordRecordsKept {
public:
    explicit WordListRows(const QTreeWidgetItem* rows) : rows_(rows) {}
    size_t count() const { return size_t(rows_->childCount()); }
    // Row i's texts, read in place from its values, valid until the next call.
    void cells(size_t i, QStringView& item, QStringView& tag) {
        const QTreeWidgetItem* row = at(i);
        item = textIn(itemValue_ = row->data(0, Qt::DisplayRole));
        tag = textIn(tagValue_ = row->data(1, Qt::DisplayRole));
    }
    std::string_view record(size_t i, int64_t seed) const override {
        const RecordKeepingItem* row = RecordKeepingItem::of(at(i));
        return row ? row->keptRecord(seed) : std::string_view();
    }
    void keep(size_t i, int64_t seed, std::string_view record) override {
        if (const RecordKeepingItem* row = RecordKeepingItem::of(at(i))) row->keepRecord(seed, record);
    }

private:
    const QTreeWidgetItem* at(size_t i) const {
        if (i != index_) {
            index_ = i;
            row_ = rows_->child(int(i));
        }
        return row_;
    }

    const QTreeWidgetItem* rows_;
    mutable size_t index_ = size_t(-1);
    mutable const QTreeWidgetItem* row_ = nullptr;
    QVariant itemValue_, tagValue_;  // the cells' values held while their texts are read
};

// What a reader's answer means for the window: its message, and whether the
// rows read are taken.
bool acceptLoad(QWidget* window, LoadStatus status, DataKind kind, const platform::FolderItem& file) {
    switch (status) {
    case LoadStatus::Loaded:
    case LoadStatus::Cancelled: return true;
    case LoadStatus::WrongFile: platform::prompts().messageBox(WrongFileMessage(kind)); return false;
    case LoadStatus::CannotOpen:
        Globals::gCautionDlg1(window, quoted(file.name()) + "を開けませんでした。", "");
        return false;
    }
    return false;
}

} // namespace

bool Window6::LoadCkid(const platform::FolderItem& file) {
    std::vector<std::string> rows;
    if (!acceptLoad(this, dataeditor::LoadCkid(file, rows), DataKind::Ckid, file)) return false;
    fillCkid(rows);
    return true;
}

bool Window6::LoadWord(const platform::FolderItem& file) {
    std::vector<WordRow> rows;
    WordRecordsRead records;
    if (!acceptLoad(this, dataeditor::LoadWord(file, rows, records), DataKind::Word, file)) return false;
    fillWord(rows, &records);
    return true;
}

// The icons of earlier loads stay in pPict: the load appends its own.
bool Window6::LoadBtag(const platform::FolderItem& file) {
    BtagModel model{{}, std::move(pPict), pMax};
    BtagMissingIcons missing;
    const LoadStatus status = dataeditor::LoadBtag(file, model, nullptr, {}, &missing);
    pPict = std::move(model.pictures);
    pMax = model.max;
    if (!acceptLoad(this, status, DataKind::Btag, file)) return false;
    fillBtag(model.rows);
    // Said before anything is saved: a save writes these rows as blank icons.
    if (missing.any())
        Globals::gCautionDlg1(this, IconsNotReadMessage(file.name()), MissingIconsExplanation(missing));
    return true;
}

bool Window6::LoadWizd(const platform::FolderItem& file) {
    WizdModel model;
    if (!acceptLoad(this, dataeditor::LoadWizd(file, model), DataKind::Wizd, file)) return false;
    takeWizd(std::move(model));
    return true;
}

void Window6::takeWizd(WizdModel&& model) {
    pItem = std::move(model);
    pMax = pItem.max;
    fillWizd(WizdInitListBox(pItem));
}

bool Window6::WriteBtag(const platform::FolderItem& file, const std::string& mode) {
    return tookWrite(dataeditor::WriteBtag(file, BtagModel{btagRows(), pPict, pMax}, mode), file);
}

bool Window6::WriteWizd(const platform::FolderItem& file, const std::string& mode) {
    return tookWrite(dataeditor::WriteWizd(file, pItem, wizdRows(), mode), file);
}

bool Window6::WriteCkid(const platform::FolderItem& file, const std::string& mode) {
    return tookWrite(dataeditor::WriteCkid(file, ckidRows(), mode), file);
}

bool Window6::WriteWord(const platform::FolderItem& file, const std::string& mode) {
    WordListRows rows(Listbox4()->invisibleRootItem());
    const auto cellsAt = [&](size_t i, QStringView& item, QStringView& tag) { rows.cells(i, item, tag); };
    return tookWrite(dataeditor::WriteWord(file, rows.count(), cellsAt, mode, &rows), file);
}

bool Window6::tookWrite(const WriteResult& r, const platform::FolderItem& file) {
    if (r.status == WriteResult::Status::RowTooLong) Globals::gCautionDlg1(this, TooLongMessage(r), kTooLongExplanation);
    else if (!r.ok()) reportWriteFailure(file, r.error);
    return r.ok();
}

bool Window6::WriteText(const platform::FolderItem& file, int mode) {
    platform::FolderItem failed = file;
    int error = 0;
    bool written = false;
    std::vector<size_t> changed;
    if (mode == KindPage(DataKind::Btag)) {
        // The board tags go out as a folder of "btag.txt" and one picture
        // per icon; a failure names the entry that could not be written.
        BtagFolderWrite w = WriteBtagTextFolder(file, BtagModel{btagRows(), pPict, pMax});
        written = w.ok();
        if (!written) {
            failed = w.failed;
            error = w.error;
        }
        changed = std::move(w.changed);
    } else if (mode == KindPage(DataKind::Ckid)) {
        written = WriteCkidText(file, ckidRows(), &error, &changed);
    } else if (mode == KindPage(DataKind::Wizd)) {
        written = WriteWizdText(file, pItem, wizdRows(), &error, &changed);
    } else if (mode == KindPage(DataKind::Word)) {
        written = WriteWordText(file, wordRows(), &error, &changed);
    }
    if (!written) reportWriteFailure(failed, error);
    else if (!changed.empty()) tellExportChanged(file, mode == KindPage(DataKind::Wizd), changed);
    return written;
}

// The list keeps its texts; the user learns which rows the text form holds
// otherwise, before relying on it.
void Window6::tellExportChanged(const platform::FolderItem& file, bool questions, const std::vector<size_t>& changed) {
    Globals::gCautionDlg1(this, quoted(file.name()) + "には、タブや改行を空白にして書き出しました。",
                          RowNumbers(changed, questions ? "問" : "行") +
                              "の文字列のタブや改行は、テキスト形式の区切りになるため空白に置き換えました。"
                              "編集中の内容はそのままです。");
}

// The cause comes from the program's one table of failure causes; a write
// that failed for no system reason says only that it failed.
void Window6::reportWriteFailure(const platform::FolderItem& file, int error) {
    const std::string cause = error != 0 ? platform::failureReason(error) + "。" : std::string();
    Globals::gCautionDlg1(this, quoted(file.name()) + "を保存できませんでした。", cause);
}

} // namespace dataeditor
