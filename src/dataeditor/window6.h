#pragma once
// The data editor: one window in which the notebook application's four data
// files are edited as lists, one page per kind (page 0 is the empty page shown
// until a file is opened), with the data editor toolbar above the pages. One
// instance at a time, reached through shell::Window6().
//
// The current page names the kind the window holds; pFI is the file "save"
// overwrites (none after a factory copy); pChanged and the window's changed
// mark follow wChanged. Every command enters through the toolbar; the File
// menu's "閉じる" and the Window menu's zoom and minimise act on the window
// while it is in front.
#include "dataeditor/btagfile.h"
#include "dataeditor/datafile.h"
#include "dataeditor/datakind.h"
#include "dataeditor/wizdmodel.h"
#include "platform/files.h"
#include "shell/windows.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPoint;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace chrome {
class MenuItem;
class SegmentedControl;
} // namespace chrome

namespace dataeditor {

struct ToolbarRow;

class Window6 : public QMainWindow, public shell::ManagedWindow {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 400;
    static constexpr int kMaximumSize = 32000;

    // Pages of PagePanel1.
    static constexpr int kPageEmpty = 0;

    // Toolbar tags of the four buttons.
    static constexpr int kTagSave = 602;
    static constexpr int kTagSaveAs = 603;
    static constexpr int kTagSaveAsText = 604;
    static constexpr int kTagShowFinder = 605;

    // Builds the form; the accessor runs the Open event and shows it.
    Window6();
    ~Window6() override;

    // --- What the shell sees ----------------------------------------------------
    QWidget* widget() override { return this; }
    bool pMinimize() const override { return pMinimize_; }
    void showWindow() override;

    // --- Controls ------------------------------------------------------------------
    QStackedWidget* PagePanel1() const { return pagePanel1_; }
    QTreeWidget* Listbox1() const { return listbox_[0]; }
    QTreeWidget* Listbox2() const { return listbox_[1]; }
    QTreeWidget* Listbox3() const { return listbox_[2]; }
    QTreeWidget* Listbox4() const { return listbox_[3]; }
    QPushButton* BevelButton1() const { return bevel_[0]; }
    QPushButton* BevelButton2() const { return bevel_[1]; }
    QPushButton* BevelButton3() const { return bevel_[2]; }
    QPushButton* BevelButton4() const { return bevel_[3]; }
    QPushButton* BevelButton5() const { return bevel_[4]; }

    // The page shown (0 to 4).
    int page() const;
    // The window title, without the changed mark.
    std::string Title() const;
    void setTitle(const std::string& title);

    // --- Window events and menu handlers ----------------------------------------------
    void Event_Open();
    void Event_Activate();
    // True keeps the window open (and stops a quit).
    bool Event_CancelClose(bool appQuitting);
    void Event_Minimize();
    void Event_Restore();
    void Event_EnableMenuItems();
    void AddMenuHandlers();
    bool _WinZoom_Action();
    bool _WinCollapse_Action();
    bool _FileClose_Action();

    // --- Changed mark and the close question ---------------------------------------------
    void wChanged(bool flag);
    // Mode "close" or "intermit". Asks when the contents are changed; true
    // tells the caller to stop: "キャンセル", or "保存" whose save was
    // cancelled or failed.
    bool CloseWin(const std::string& mode);
    bool hasUnsavedChanges() const override { return pChanged; }
    bool askBeforeQuit() override { return askToSave("close"); }

    // --- Toolbar ------------------------------------------------------------------------------
    void InitToolbar();
    void ToolbarItemClicked(QObject* sender);
    bool MenuItemClicked(chrome::MenuItem* item);
    void ToolbarItemEnabled(bool save, bool saveAs, bool exportText);
    chrome::SegmentedControl* ToolbarItemGetButton(int tag);
    void ResetToolbarMode();
    // The mode ResetToolbarMode passes through on its way back to modeRead.
    static int TemporaryDisplayMode(int modeRead);

    // --- Commands (virtual: tests watch which one a tag reaches) ------------------------------
    virtual void OpenStd(const std::string& kind);
    virtual void OpenAsup(const std::string& kind);
    virtual void OpenFileDoc(int tag);
    // "save", "saveAs" or "text"; true when the contents reached a file.
    // Only "save" and "saveAs" mark the contents unchanged.
    virtual bool SaveFile(const std::string& mode);
    virtual void ShowQuilDataFolder();
    // The text imports: a board-tag text folder into the tag page, or the
    // text form of the kind pTagno names (617 to 619, 660 to 662) into its
    // page. Each shows the open panel with its encoding choice as a sheet and
    // returns at once; the panel's answer arrives at the Action handler.
    virtual void OpenFolder2();
    virtual void OpenFileText2();
    // (-1, "") is a cancelled panel. A taken import is bound to no file:
    // titled after what was read, pFI none, only "保存" off, and unchanged
    // (edits before it were saved or dropped at the question).
    // Anything unreadable gets its message and changes nothing.
    void OpenFolder2Action(int64_t index, const std::string& path);
    void OpenFileText2Action(int64_t index, const std::string& path);

    platform::FolderItem OpenStdGetFile(const std::string& kind);
    platform::FolderItem OpenAsupGetFile(const std::string& kind);
    platform::FolderItem GetDataFolder();

    // --- Readers and writers of the pages ----------------------------------------------------
    // Each reader fills its page's list and answers whether the file was
    // taken; a refused file leaves the list as it was, after its message.
    bool LoadCkid(const platform::FolderItem& file);
    bool LoadWord(const platform::FolderItem& file);
    bool LoadBtag(const platform::FolderItem& file);
    bool LoadWizd(const platform::FolderItem& file);
    // Each writer answers whether the file was written; it has shown its
    // message when not.
    bool WriteCkid(const platform::FolderItem& file, const std::string& mode);
    bool WriteWord(const platform::FolderItem& file, const std::string& mode);
    bool WriteBtag(const platform::FolderItem& file, const std::string& mode);
    bool WriteWizd(const platform::FolderItem& file, const std::string& mode);
    // The text form of page 2 or 4.
    bool WriteText(const platform::FolderItem& file, int mode);

    // The rows of the item list, the word list, the tag list and the wizard
    // tree (flattened from the top, answer rows below their question).
    std::vector<std::string> ckidRows() const;
    std::vector<WordRow> wordRows() const;
    std::vector<BtagRow> btagRows() const;
    WizdRows wizdRows() const;

    // --- List editing -------------------------------------------------------------------------
    // "+" under the tag, item and word lists: an empty row at the end, open
    // for typing; adding alone is no change.
    void BevelButton1_Action();
    void BevelButton2_Action();
    void BevelButton4_Action();
    // "+Q" and "+A" with the selected row of the wizard tree.
    void BevelButton3_Action();
    void BevelButton5_Action();
    // A key typed in a list: Backspace deletes the selected row.
    void Listbox_KeyDown(QTreeWidget* list, int key);
    // Rows dropped in a list: the selected row goes to newPos (its index once
    // it is taken out; flattened rows in the wizard tree) under the question
    // row parent (-1 at the top level). The window moves the row itself.
    void DragReorderRows(QTreeWidget* list, int newPos, int parent);
    // Where a drop at pos (viewport coordinates) puts the selected row, as
    // DragReorderRows takes it; false when no row is selected.
    bool dropPlace(QTreeWidget* list, const QPoint& pos, int& newPos, int& parent) const;

    // --- Properties ---------------------------------------------------------------------------
    int64_t pMax = 0;
    std::vector<QImage> pPict;
    WizdModel pItem;
    platform::FolderItem pFI;
    bool pChanged = false;
    int64_t pXX = 0;
    int64_t pTagno = 0;
    std::array<bool, 11> pEnabled{};

    // Opens a folder in the desktop's file manager, answering whether one
    // could be started; tests put their own.
    using FolderOpener = std::function<bool(const std::string& nativePath)>;
    static void setFolderOpener(FolderOpener opener);

protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void _CreateControls0();
    // Commits the cell being edited in any list, so that what was typed is
    // part of the contents a save writes or a command replaces.
    void commitOpenCell();
    // The question of CloseWin alone, with its save; true: stop.
    bool askToSave(const std::string& mode);
    QTreeWidget* makeList(int page, const QStringList& headings);
    void layoutPages();
    void setContentSize(int width, int height);
    // The kind's reader on the file, on the kind's page; the page shown
    // before comes back when the reader refuses the file.
    bool openOnPage(DataKind kind, const platform::FolderItem& file);
    bool writePage(const platform::FolderItem& file, const std::string& mode);
    std::optional<platform::FolderItem> askSaveTarget(const std::string& mode);
    void runRow(int tag, const ToolbarRow& row);
    void runButton(int tag);
    void syncToolbarControls();
    void fillCkid(const std::vector<std::string>& rows);
    // records: the file's records the rows came from, kept in the rows for
    // the next save.
    void fillWord(const std::vector<WordRow>& rows, const WordRecordsRead* records = nullptr);
    void fillBtag(const std::vector<BtagRow>& rows);
    // Rebuilds the wizard tree from rows; selects row select when it is one.
    void fillWizd(const WizdRows& rows, int64_t select = -1);
    // The model becomes the wizard page's, its tree rebuilt collapsed.
    void takeWizd(WizdModel&& model);
    // After an import: unchanged, the title, no current file, "保存" off.
    void boundToNoFile(const std::string& title);
    // A chosen text file's bytes and the encoding to read them in, as the
    // user takes it (chrome::ConfirmTextEncoding); nothing, after its
    // message, when the file cannot be read or the user cancels.
    struct ChosenText {
        std::string bytes, encoding;
    };
    std::optional<ChosenText> chosenText(const platform::FolderItem& file, const std::string& chosen);
    void connectListEditing(QTreeWidget* list);
    void addWizdRow(int64_t (*add)(WizdModel&, WizdRows&, int64_t));
    void wizdCellChanged(QTreeWidgetItem* item, int column);
    void wizdExpanded(QTreeWidgetItem* item, bool expanded);
    int64_t wizdRowOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* wizdItemAt(int64_t row) const;
    void editCell(QTreeWidget* list, QTreeWidgetItem* item, int column);
    // "「name」を保存できませんでした。" with the cause of error (a system
    // error number, 0 when unknown).
    void reportWriteFailure(const platform::FolderItem& file, int error);
    // After a text export that wrote the texts of these rows (questions, for
    // the wizard; from 0) with spaces for TABs or line ends.
    void tellExportChanged(const platform::FolderItem& file, bool questions, const std::vector<size_t>& changed);
    // A writer's answer for the window: its message when it wrote nothing;
    // true when it wrote.
    bool tookWrite(const WriteResult& r, const platform::FolderItem& file);
    // The file just read becomes the current file, remembered as it was
    // on disk before the read.
    void bindToFile(const platform::FolderItem& file);
    // Before "save" writes over the current file: when the file on disk is
    // no longer the one read or last saved (another program wrote it or put
    // another file in its place), whether to overwrite it, save under
    // another name ("saveAs") or do nothing ("").
    std::string modeForChangedFile();
    // False, after its message naming the folder, when a save to target in
    // mode needs a new file (target is no file the user may change) and the
    // folder it goes into cannot take one.
    bool folderTakesSave(const platform::FolderItem& target, const std::string& mode);

    QWidget* content_ = nullptr;
    QStackedWidget* pagePanel1_ = nullptr;
    std::array<QTreeWidget*, 4> listbox_{};
    std::array<QPushButton*, 5> bevel_{};
    bool pMinimize_ = false;
    bool filling_ = false;  // lists filled from a file: no edit
    // The current file as it was on disk when read or last saved, and the
    // file last read as it was before the read.
    std::optional<platform::FileStamp> pFIStamp_, openedStamp_;
    // The lists hold a text import that no data file holds yet: the first
    // "別名で保存" makes the file it writes the current file.
    bool fromText_ = false;
};

// The factory main.cpp installs for the shell's Window6 accessor: the window
// is built, opened and shown.
shell::ManagedWindow* CreateWindow6();

} // namespace dataeditor
