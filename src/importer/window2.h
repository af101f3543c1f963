#pragma once
// The converter window: one opened text (card, board or iCalendar text) in an
// editable text area, turned into a new serialized card or board document by
// its toolbar button or by the answer "保存" to its close question.
//
// The main window makes converter windows through shell::NewWindow2() and
// keeps them for the whole run: closing one hides it (and its Window-menu
// entry) and keeps its text and change mark, so its entry can show it again.
//
// The readers put each page's or day's body into a plain attributed text of
// their own (importer::HandOverText), so the window needs no hidden styled
// text area and two conversions never share one.
#include "importer/runcontrol.h"
#include "platform/files.h"
#include "importer/convertertextarea.h"
#include "shell/converterwindows.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QMainWindow>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;

namespace importer {

class Window2 : public QMainWindow, public shell::ConverterWindowIface {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 560;
    static constexpr int kDesignHeight = 420;
    static constexpr int kMinimumSize = 64;
    static constexpr int kMaximumSize = 32000;

    // The kinds of text PutBin tells apart.
    enum class TextKind { None, Card, Board, ICal };

    // What a conversion came to.
    enum class PutBinResult {
        Written,     // a new document was written
        Refused,     // the text is of no known kind, card text of more cards than a
                     // document holds, or a document whose text would be too large
                     // to show (the caution was shown)
        Cancelled,   // the user cancelled a dialog: nothing written, nothing said
        Stopped,     // the user stopped the conversion (Escape): nothing written, and
                     // the caution said so
        Failed,      // reading or writing failed (a caution was shown)
        Busy,        // another conversion is running: nothing was done but the
                     // caution that says why
        NotWritten,  // iCalendar text: the reader wrote nothing (its message was shown)
    };

    // Builds the form, runs the Open event; the window stays hidden until
    // its creator shows it.
    Window2();
    ~Window2() override;

    // --- What the main window sees -------------------------------------------------
    QWidget* widget() override { return this; }
    bool pMinimize() const override { return isMinimized(); }
    void showWindow() override;
    void setTitle(const std::string& title) override;
    std::string title() const override { return title_; }
    void setText(const std::string& text) override;
    std::string text() const override;
    void wChanged(bool flag) override;
    bool changed() const override { return pChanged; }
    bool hasUnsavedChanges() const override { return pChanged; }
    bool askBeforeQuit() override;
    bool converting() const override { return conversion_ != nullptr; }
    void setNo(int64_t n) override { pNo = n; }
    int64_t no() const override { return pNo; }

    QPlainTextEdit* EditField1() const { return editField1_; }
    // The line under the text that says a conversion runs and how to stop
    // it; hidden while none runs.
    QLabel* runningLine() const { return runningLine_; }

    // --- Events and menu handlers ---------------------------------------------------------
    void Event_Open();
    void Event_Activate();
    void Event_EnableMenuItems();
    // The close question; true refuses the close.
    bool Event_CancelClose();
    // The question alone (nothing of the close itself); true keeps the window.
    bool askToClose();
    void EditField1_TextChange();
    void AddMenuHandlers();
    bool _FileClose_Action();
    bool _WinCollapse_Action();
    bool _WinZoom_Action();
    void InitToolbar();
    void ToolbarItemClicked(QObject* sender);
    // Hides Window-menu entry n (this window's, closed).
    void DisableDocMenu(int64_t n);

    // --- Conversion --------------------------------------------------------------------------
    static TextKind ClassifyText(const std::string& text);
    // Classifies text, asks for the target file and writes the document.
    // One conversion runs at a time in the whole program: a call while
    // another runs only tells the user so and answers Busy. While it runs
    // the window refuses to close, saying why. A document written from the
    // window's text, unedited meanwhile, leaves the window unchanged: its
    // text is safe in the document.
    PutBinResult PutBin(const std::string& text);
    PutBinResult PutBin_Card(const platform::FolderItem& file, const std::string& text);
    PutBinResult PutBin_Board(const platform::FolderItem& file, const std::string& text);
    // iCalendar text through a scratch file into the iCalendar reader, which
    // shows its own messages: Written when it saved the document, Failed
    // when the scratch file or the document could not be written (with the
    // caution), NotWritten when the reader wrote nothing.
    PutBinResult PutBin_iCal(const platform::FolderItem& file, bool isCard, const std::string& text);
    // The options dialog of an iCalendar conversion (iCalDlg): 1 card
    // document, 2 board document, 0 cancelled. On 1 or 2 the five options
    // are stored from the dialog; on 0 this call stores nothing.
    int64_t GenICalDlg();
    static bool conversionRunning();
    // The phase of the conversion running in this window after its dialogs;
    // none while no conversion runs here.
    std::optional<RunPhase> runningPhase() const;

    // --- Properties ---------------------------------------------------------------------------
    bool pChanged = false;
    int64_t pNo = 0;

    // The state of a conversion running in this window, made when it
    // starts: Escape stops that conversion and no other.
    struct Conversion {
        platform::CancelToken stop;
        RunPhase phase = RunPhase::Reading;
        int64_t polls = 0;          // yield points passed
        QElapsedTimer sinceEvents;  // since the window last handled its events
    };

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // What the running conversion polls: at its yield points the window
    // handles its pending events (Escape, repaints, other windows' clicks,
    // which find the conversion running), at most every few hundredths of
    // a second, then the conversion learns whether Escape stopped it.
    // Nothing to poll outside a conversion.
    RunControl control();

    void _CreateControls0();
    std::optional<platform::FolderItem> askTarget(bool card);
    // The conversion once its target is chosen, showing that it runs.
    PutBinResult write(TextKind kind, bool card, const platform::FolderItem& file, const std::string& text);
    PutBinResult writeFailed(const platform::FolderItem& file);
    // What a document's size check and save came to, told as its caution.
    PutBinResult finished(SaveOutcome outcome, const platform::FolderItem& file);
    PutBinResult tooLarge(const platform::FolderItem& file);
    // Shows or takes away the running line and the busy cursor.
    void showRunning(bool on);
    PutBinResult tooManyCards();
    // A conversion stopped with Escape, told: nothing was written to file.
    PutBinResult stopped(const platform::FolderItem& file);

    ConverterTextArea* editField1_ = nullptr;
    QLabel* runningLine_ = nullptr;
    // The text area's own cursor, kept while a conversion shows the busy one.
    QCursor areaCursor_;
    // Changes of the text so far: a conversion clears the change mark only
    // when the text it wrote is still the window's text.
    uint64_t edits_ = 0;
    std::string title_ = "Untitled";
    Conversion* conversion_ = nullptr;
};

} // namespace importer
