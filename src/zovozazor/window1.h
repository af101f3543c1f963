#pragma once
// The main window, the program's default window: a folder pop-up with the
// listed folder's path, the document-folder list, a split bar, and a
// read-only text view showing the selected document as text; the main
// toolbar above the content. One instance at a time, reached through
// shell::Window1().
//
// Geometry is that of the content area (the central widget): Width() and
// Height() are the content's size, control positions are measured from its
// top-left corner, and the design is 610 x 466 (also the minimum).
//
// Documents need no widget of the window: they keep their styled text as
// attributed-text values, so the window has no off-view scratch text area.
#include "platform/files.h"
#include "shell/windows.h"
#include "zovozazor/breaknotes.h"
#include "zovozazor/foldercopy.h"
#include "zovozazor/thread1.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPainter;
class QPlainTextEdit;
class QTimer;
class QTreeWidgetItem;

namespace chrome {
class MenuItem;
class PopupCocoa;
class SegmentedControl;
} // namespace chrome

namespace shell {
class MenuItem;
}

namespace zovozazor {

class DocList;

class Window1 : public QMainWindow, public shell::MainWindowIface {
    Q_OBJECT
public:
    // The design.
    static constexpr int kDesignWidth = 610;
    static constexpr int kDesignHeight = 466;
    static constexpr int kMaximumSize = 32000;
    static constexpr int kListTop = 25;
    static constexpr int kBottomMargin = 19;   // below the text view
    static constexpr int kSplitGap = 4;        // list bottom to text view top
    static constexpr int kCanvasParkedTop = -100;
    // A drag keeps the split this far from the content's top and bottom.
    static constexpr int kDragMargin = 100;
    static constexpr int kOddRowColour = 0xEDF3FE;  // RGB (237, 243, 254)
    // How long the window stays on a small document before the memory a
    // larger one left goes back (noteShownSize).
    static constexpr int kGiveBackAfterMs = 1000;

    // Toolbar tags.
    static constexpr int kTagOpenText = 101;
    static constexpr int kTagOpenDoc = 102;
    static constexpr int kTagExport = 105;
    static constexpr int kTagCopyFolder = 108;

    // Columns of the document list.
    static constexpr int kColName = 0;
    static constexpr int kColCreated = 1;
    static constexpr int kColModified = 2;
    static constexpr int kColSize = 3;
    static constexpr int kColPath = 4;
    static constexpr int kColKind = 5;

    // Builds the form; runs the set-up at once when the preferences are
    // complete (otherwise the start-up sequence runs it once they are).
    Window1();
    ~Window1() override;

    // --- What the shell sees -------------------------------------------------
    QWidget* widget() override { return this; }
    bool pMinimize() const override { return pMinimize_; }
    void showWindow() override;
    void InitApp() override;
    bool isSetUp() const override { return pOpenFlg; }
    bool WinDocSelected(int64_t index) override;

    // --- Controls --------------------------------------------------------------
    DocList* Listbox1() const { return listbox1_; }
    QPlainTextEdit* EditField1() const { return editField1_; }
    QWidget* Canvas1() const { return canvas1_; }
    _wrapper_Thread1* Thread1() const { return thread1_; }
    QLabel* StaticText1() const { return staticText1_; }
    QLabel* StaticText2() const { return staticText2_; }
    chrome::PopupCocoa* PopupMenu1() const { return popupMenu1_; }

    // Items of the menu bar the window uses (nullptr when there is none).
    shell::MenuItem* FileSaveText() const;
    shell::MenuItem* WinExch() const;
    shell::MenuItem* Win() const;

    // --- Content geometry --------------------------------------------------------
    int Width() const;
    int Height() const;
    void setWidth(int width);
    void setHeight(int height);
    // The window's top (below its frame) in screen coordinates.
    int Top() const;
    void setTop(int top);

    // --- Set-up and window events ---------------------------------------------------
    void Event_Open();
    void InitVal();
    void InitWinInfo();
    // Fits the window below the screen's menu bar: its frame 5 pixels below
    // the top of the available area, its content height less the title bar.
    void InitWinGeo();
    // The fit as arithmetic, in screen pixels with y downwards. The window's
    // Top goes to the available area's top + the title bar + 5 (its frame 5
    // below that top); the content height is `height` less the title bar,
    // cut to the room the available area leaves below the frame's top (with
    // `outside`, the window's height beyond its content: title bar, menu bar,
    // toolbar), but never below `minimum`.
    struct WinFit {
        int top;
        int contentHeight;
    };
    static WinFit FitBelowMenuBar(const QRect& available, int titleBar, int outside, int height, int minimum);
    void SetSeparatorOut();

    // --- Split bar (window1_split.cpp) ------------------------------------------------
    // Pointer events of the content area, in content coordinates; x is not
    // used. A release applies the latest drag position only when the press
    // was in the band and a drag followed it.
    void Event_MouseMove(int64_t x, int64_t y);
    bool Event_MouseDown(int64_t x, int64_t y);
    void Event_MouseDrag(int64_t x, int64_t y);
    void Event_MouseUp(int64_t x, int64_t y);
    void Canvas1_Paint(QPainter& g);
    // Puts the list's bottom edge where a drag to y leaves it (heights never
    // below 0), stores it as the split setting and repaints.
    void MoveSepLine(int64_t x, int64_t y);
    void Event_Resizing();
    void Event_Resized();
    void Event_Activate();
    void Event_Deactivate();
    void Event_Minimize();
    void Event_Restore();

    // --- Document folder list ----------------------------------------------------------
    void GetDocFolder();
    void PopupMenu1_Change();
    // Lists folder in place of the listed one: the pop-up's first row, the
    // path line and the list.
    void ShowListedFolder(const platform::FolderItem& folder);
    void MakeListRoot(const platform::FolderItem& folder);
    void Listbox1_ExpandRow(QTreeWidgetItem* row);
    void ExpRow(QTreeWidgetItem* row);
    // Lists one level of folder as the children of row.
    void MakeList(QTreeWidgetItem* row, const platform::FolderItem& folder);
    // 1 board, 2 card, 31 serialized board, 32 serialized card, 0 anything else.
    static int64_t MakeListKind(const platform::FolderItem& file);
    // The row picture for a kind code, or for a folder (-1).
    static QPixmap MakeListIcon(int64_t kind);
    bool Listbox1_CellBackgroundPaint(QPainter& g, int64_t row, int column);
    // Texts of the date and size columns.
    static QString DateText(const platform::FolderItem& file, bool created);
    static QString SizeText(int64_t bytes);
    // The shown name of a document (its extension hidden where the file
    // system says so).
    static QString ShownName(const platform::FolderItem& file);

    // --- Conversion and export --------------------------------------------------------------
    void Listbox1_Change();
    // Hands the shown text of the selected document row to a new converter
    // window; a row whose document shows no text (its password refused, or
    // told unreadable) opens none.
    void Listbox1_DoubleClick();
    // Shows the document's text; when the file is gone or gives no text
    // (password refused, unreadable, too large) the view is left empty.
    void CngBinToText(const std::string& path, int64_t kind);
    // Shows text in the view. The view's document is the one copy of it the
    // window keeps: its plain text is Qt's rewrite (no-break spaces as
    // spaces, CR, CR LF, U+2028, U+2029 and U+FDD0 as LF), but its raw
    // characters are text's with each line break one separator (a
    // paragraph for each block of lines, BreakNotes::Shown), and the window
    // notes the breaks that were not LF, so the
    // export and the double click hand over text byte for byte. Only a text
    // that is no valid UTF-8, which no text document holds as it is, is
    // kept whole beside the view.
    void SetText(const std::string& name, const std::string& text);
    // The text SetText showed last, byte for byte; empty once the view was emptied.
    std::string ShownText() const;
    // Saves text as a text file where the user says, unless that file is
    // the document being shown (the same file by device and inode, links
    // followed), which it never replaces: that is told instead.
    void PutText(const std::string& text);
    void OpenFileDoc();
    // The text shown for a selected document: "" when its password check
    // refuses it, or, with a message, when a serialized document does not
    // read or its text would pass the document-text ceiling. They need no
    // window.
    static std::string GetBin_Card(const platform::FolderItem& file);
    static std::string GetBin_Board(const platform::FolderItem& file);

    // --- Menus and toolbar -----------------------------------------------------------------------
    void AddMenuHandlers();
    void Event_EnableMenuItems();
    bool _EditPreferences_Action();
    bool _FileOpenText_Action();
    bool _FileSaveText_Action();
    bool _WinCollapse_Action();
    bool _WinZoom_Action();
    bool _FileOpenDoc_Action();
    void InitToolbar();
    void ToolbarItemClicked(QObject* sender);
    bool MenuItemClicked(chrome::MenuItem* item);
    void ToolbarItemEnabled(bool openText, bool openDoc, bool exportText, bool copyFolder);
    chrome::SegmentedControl* ToolbarItemGetButton(int64_t tag);

    // --- Converter windows (window1_edit.cpp) ----------------------------------------------------
    // Opens a converter window titled with name less its extension, holding
    // text, unchanged, with its Window-menu entry; its number is its entry's.
    virtual void GenEditWin(const std::string& name, const std::string& text);
    // The file's text in the named encoding (TextEnco's names), each line
    // followed by one LF (CR, LF and CR LF end a line; an empty file gives one
    // LF); bytes invalid in the encoding become U+FFFD. Read as UTF-8, a fold
    // (line end and space) inside a multi-byte character is taken out first.
    // Nothing when the file cannot be read.
    static std::optional<std::string> GetText(const platform::FolderItem& file, const std::string& encoding);
    // The open panel with the encoding choice, as a sheet; returns at once.
    void OpenFileText2();
    // Its answer: the encoding row (0 UTF-8, 1 UTF-16, 2 Shift JIS, 3 EUC-JP)
    // and the file's path; (-1, "") when cancelled.
    void OpenFileText2Action(int64_t index, const std::string& path);

    void ShowPrefDlg();

    // --- Document folder copy (window1_copy.cpp) ---------------------------------------------------
    // The toolbar command: the options sheet, then, under the progress
    // sheet, the destination dialog, the copy on the worker and the end
    // notice; returns when all is over. Every window and the settings
    // rewrite stay on the main thread. A documents folder the settings do
    // not name, or that is gone, is told and nothing starts. Once the
    // notebook's settings point at the copy, a list that follows them
    // (no folder of the user's choice) lists the copy.
    void CopyToCloud();
    // The worker's body: the file work of one copy, touching no window.
    static FolderCopy::Result Thread1_Run(const FolderCopy::Request& request);
    // The end notice's message and explanation for a copy's outcome.
    static std::pair<std::string, std::string> CopyEndNotice(const FolderCopy::Result& copy,
                                                             const FolderCopy::RewriteResult& rewrite);
    // A copy is under way (the window refuses to close meanwhile).
    bool copying() const { return copying_; }

    // --- Properties ----------------------------------------------------------------------------------
    std::vector<QWidget*> pWin2;     // converter windows of this run, by number
    bool pSepFlg = false;
    int64_t pSepYtmp = 0;
    int64_t pSepDY = 0;
    bool pSepFlgM = false;
    int64_t pSepY = 0;               // y of the split line
    bool pFlg1 = false;
    bool pFlg2 = false;
    platform::FolderItem pFI;
    bool pOpenFlg = false;           // the set-up has finished
    std::array<bool, 11> pEnabled{}; // toolbar item enabled by tag - 100

protected:
    void changeEvent(QEvent* e) override;
    // While a copy runs the window stays (a quit waits for it) and closes
    // once the copy has ended.
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void _CreateControls0();
    void layoutWidths();
    void syncToolbarControls();
    void setContentSize(int width, int height);
    // The list's height (kept at 0 or more) with the text view below it.
    void placeSplit(int64_t listHeight);
    // Raises a restored split that lies lower than a drag could put it in
    // this content (one stored in a taller window), so that the text view
    // shows and the band stays within reach; the stored setting keeps the
    // user's choice for a window tall enough for it.
    void keepSplitInReach();
    // Keeps the content inside the available area (never below the design).
    void fitHeightToScreen();
    QRect availableArea() const;
    int64_t kindOfRow(int64_t row) const;
    // The file is the shown document's (links followed, device and inode).
    bool isShownDocument(const platform::FolderItem& file) const;
    // Empties the view and the text kept with it; export is then off.
    void clearShownText();
    // Takes a triple click on the view (a press soon after a double click
    // at its place): selects the line clicked and answers true.
    bool viewLineClicked(QEvent* e);
    // A document's text of `bytes` shown. Once it is far smaller than the
    // largest shown since memory last went back, and the window stays on
    // it (or on no document) for kGiveBackAfterMs, the free memory the
    // larger ones left goes back to the system: a long session does not
    // keep the room of its largest document, and documents clicked through
    // one after another reuse it instead of faulting it in anew.
    void noteShownSize(std::size_t bytes);
    // The chosen text read (its trouble told) and, once its encoding is
    // settled, opened in a converter window.
    void openChosenText(int64_t index, const platform::FolderItem& file);

    QWidget* content_ = nullptr;
    DocList* listbox1_ = nullptr;
    QPlainTextEdit* editField1_ = nullptr;
    QWidget* canvas1_ = nullptr;
    _wrapper_Thread1* thread1_ = nullptr;
    QLabel* staticText1_ = nullptr;
    QLabel* staticText2_ = nullptr;
    chrome::PopupCocoa* popupMenu1_ = nullptr;
    QTimer* resizeDone_ = nullptr;
    bool pMinimize_ = false;
    bool fittedOnShow_ = false;
    bool copying_ = false;
    // The text view holds the text of the selected document: export is on.
    bool docTextShown_ = false;
    BreakNotes shownBreaks_;                // the shown text's breaks that were not LF
    std::optional<std::string> shownWhole_;  // a shown text the view cannot hold as it is
    platform::FolderItem shownDocument_;  // the document whose text is shown
    // The largest text shown since the heap's free memory last went back,
    // the text shown last, and the wait before it goes (noteShownSize).
    std::size_t largestShownSinceGiveBack_ = 0;
    std::size_t lastShownSize_ = 0;
    QTimer* giveBack_ = nullptr;
    QElapsedTimer doubleClicked_;  // since the view's last double click
    QPoint doubleClickedAt_;
    bool closeAfterCopy_ = false;
};

// The factory main.cpp installs for the shell's Window1 accessor.
shell::MainWindowIface* CreateWindow1();

} // namespace zovozazor
