// The document-folder list of the main window on folder trees: columns,
// rows, kind codes, pictures, sub-folders read on expansion, the folder
// pop-up, and missing or unusable folders.
#include "window1_fixture.h"

#include "chrome/popupcocoa.h"
#include "shell/pictures.h"

#include <QDateTime>
#include <QHeaderView>
#include <QAbstractItemView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QWheelEvent>

#include <chrono>

using w1test::Window1Test;
using zovozazor::Window1;
namespace fs = std::filesystem;

namespace {

const std::string kNotFound = "指定されたフォルダが見つかりません。";

void sized(const fs::path& p, size_t bytes) { w1test::writeFile(p, std::string(bytes, 'x')); }

// Sets a file's modification time to a local date and time.
void setModified(const fs::path& p, const QDateTime& local) {
    // QDateTime counts milliseconds from the Unix epoch in UTC, so the local time given is turned
    // into an absolute instant here. system_clock shares that epoch in C++20, and
    // file_clock::from_sys maps the instant onto the file system's own clock, which may count from
    // another epoch.
    const auto since = std::chrono::milliseconds(local.toMSecsSinceEpoch());
    const auto sys = std::chrono::system_clock::time_point(since);
    fs::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}

// Pixels are compared rather than cache keys, because a QIcon made from a picture need not keep
// that picture's key. The icon is drawn at the expected pixmap's size so both images have equal
// dimensions. A null on either side is a mismatch, so two missing pictures never pass as equal.
bool samePicture(const QIcon& icon, const QPixmap& expected) {
    if (icon.isNull() || expected.isNull()) return false;
    return icon.pixmap(expected.size()).toImage() == expected.toImage();
}

} // namespace

// Rows come in name order with folders and documents mixed: ".hidden" sorts before "a.qmc" and
// "sub" after "d.qmbs". e.txt gets no row at all.
TEST_F(Window1Test, ListShowsTheFolderAsFirstRowThenDocumentsAndSubfoldersInFolderOrder) {
    sized(root_ / "a.qmc", 999);
    sized(root_ / "b.qmcs", 1000);
    sized(root_ / "c.qmb", 1500);
    sized(root_ / "d.qmbs", 2'000'000);
    sized(root_ / "e.txt", 10);
    sized(root_ / "sub" / "f.qmcs", 10);
    fs::create_directories(root_ / ".hidden");
    listFolder(root_);
    Window1& w = open();

    const std::string r = root_.string();
    auto all = rows(w);
    ASSERT_EQ(all.size(), 7u);
    // Columns are name, created, modified, size, path and kind code. The first row stands for the
    // listed folder itself, with no dates or size and kind 0.
    EXPECT_EQ(all[0], (std::vector<std::string>{"docs", "", "", "", r, "0"}));
    // Folders are listed whatever their names; files that are no document are left out.
    EXPECT_EQ(all[1], (std::vector<std::string>{".hidden", "", "", "", r + "/.hidden", "0"}));
    struct Doc {
        size_t row;
        const char* name;
        const char* size;
        const char* kind;
    } docs[] = {{2, "a.qmc", "0K", "2"}, {3, "b.qmcs", "1K", "32"}, {4, "c.qmb", "1K", "1"}, {5, "d.qmbs", "2000K", "31"}};
    for (const Doc& d : docs) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(all[d.row][0], d.name);
        // The dates are only checked to be present, since their values come from times the file
        // system set at creation.
        EXPECT_FALSE(all[d.row][1].empty());
        EXPECT_FALSE(all[d.row][2].empty());
        EXPECT_EQ(all[d.row][3], d.size);
        EXPECT_EQ(all[d.row][4], r + "/" + d.name);
        EXPECT_EQ(all[d.row][5], d.kind);
    }
    EXPECT_EQ(all[6], (std::vector<std::string>{"sub", "", "", "", r + "/sub", "0"}));

    // Pictures by kind; the first row and the folders get the folder picture.
    zovozazor::DocList* list = w.Listbox1();
    // rowItem's numbers match the flat row numbers here because only the first row is expanded and
    // the sub-folder has no children yet.
    EXPECT_TRUE(samePicture(list->rowItem(0)->icon(0), shell::folderY()));
    EXPECT_TRUE(samePicture(list->rowItem(6)->icon(0), shell::folderY()));
    EXPECT_TRUE(samePicture(list->rowItem(2)->icon(0), shell::navicard()));
    EXPECT_TRUE(samePicture(list->rowItem(3)->icon(0), shell::navicard()));
    EXPECT_TRUE(samePicture(list->rowItem(4)->icon(0), shell::naviboard()));
    EXPECT_TRUE(samePicture(list->rowItem(5)->icon(0), shell::naviboard()));
    // The first row is expanded, the sub-folder waits for its expansion.
    EXPECT_TRUE(list->rowItem(0)->isExpanded());
    EXPECT_FALSE(list->rowItem(6)->isExpanded());
    EXPECT_EQ(list->rowItem(6)->childCount(), 0);
    EXPECT_TRUE(prompts_.shown.empty());
}

TEST_F(Window1Test, ColumnsHeadingsAndWidths) {
    listFolder(root_);
    Window1& w = openShown();
    zovozazor::DocList* list = w.Listbox1();
    // The headings are padded with full-width spaces, on the left for the first three and on the
    // right for the size, whose column is right-aligned.
    const char* headings[] = {"　ファイル名", "　作成日", "　修正日", "サイズ　", "パス", "フラグ"};
    ASSERT_EQ(list->columnCount(), 6);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(list->headerItem()->text(c).toStdString(), headings[c]);
    // Widths are percentages of the viewport, and the path and kind columns are hidden at width 0.
    // Integer division truncates: an 803-pixel viewport gives 240, 200, 200 and 160.
    EXPECT_EQ(list->columnWidths(), "30%,25%,25%,20%,0,0");
    EXPECT_TRUE(list->headerItem()->textAlignment(3) & Qt::AlignRight);
    const int width = list->viewport()->width();
    EXPECT_EQ(list->columnWidthNow(0), width * 30 / 100);
    EXPECT_EQ(list->columnWidthNow(1), width * 25 / 100);
    EXPECT_EQ(list->columnWidthNow(2), width * 25 / 100);
    EXPECT_EQ(list->columnWidthNow(3), width * 20 / 100);
    EXPECT_EQ(list->columnWidthNow(4), 0);
    EXPECT_EQ(list->columnWidthNow(5), 0);
    // An empty folder still shows its first row.
    EXPECT_EQ(list->ListCount(), 1);

    // The widths follow the list's width.
    w.setWidth(1010);
    // The resize has to be delivered before the widths are read. Column 0 growing past its first
    // width shows the widths are recomputed, not fixed at first layout.
    QApplication::processEvents();
    EXPECT_EQ(list->columnWidthNow(0), list->viewport()->width() * 30 / 100);
    EXPECT_GT(list->columnWidthNow(0), width * 30 / 100);
}

TEST_F(Window1Test, DateAndSizeTexts) {
    const fs::path f = root_ / "diary.qmcs";
    sized(f, 10);
    // The seconds, 42, are dropped, and the hour is zero-padded to 09. The date follows the
    // locale's short format.
    const QDateTime when(QDate(2021, 6, 7), QTime(9, 5, 42));
    setModified(f, when);
    const QString text = Window1::DateText(platform::FolderItem(f), false);
    EXPECT_EQ(text, QLocale().toString(QDate(2021, 6, 7), QLocale::ShortFormat) + " 09:05");
    EXPECT_FALSE(Window1::DateText(platform::FolderItem(f), true).isEmpty());
    // A path with nothing behind it gives an empty text instead of failing.
    EXPECT_TRUE(Window1::DateText(platform::FolderItem(root_ / "gone"), false).isEmpty());

    struct Case {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0K"}, {999, "0K"}, {1000, "1K"}, {1500, "1K"}, {2'000'000, "2000K"}};
    for (const Case& c : cases) EXPECT_EQ(Window1::SizeText(c.bytes).toStdString(), c.text);
}

// The extension is matched without regard to case (X.QMCS), and only the last extension counts, so
// x.qmcs.txt and x.qmc.2024 get 0.
TEST_F(Window1Test, KindCodesByExtensionThenByMacCodes) {
    struct Case {
        const char* name;
        int64_t kind;
    } cases[] = {{"x.qmbs", 31}, {"x.qmcs", 32}, {"X.QMCS", 32}, {"x.qmb", 1}, {"x.qmc", 2},
                 {"x.txt", 0},   {"noext", 0},   {"x.qmcs.txt", 0}, {"x.qmc.2024", 0}};
    for (const Case& c : cases) {
        sized(root_ / c.name, 1);
        EXPECT_EQ(Window1::MakeListKind(platform::FolderItem(root_ / c.name)), c.kind) << c.name;
    }

    // Mac codes, where the file system keeps them.
    struct Coded {
        const char* name;
        const char* type;
        int64_t kind;
    } coded[] = {
        {"Board", "Brd3", 1},        // container board without an extension
        {"Plan.2024", "Crd3", 2},    // a name whose last part is digits
        {"Serial board", "Brd4", 0}, // the serialized variants need their extension
        {"odd.qmcs", "Brd3", 32},    // the extension tests come first
        {"card.qmb", "Crd3", 1},     // the board kind is checked first...
        {"board.qmc", "Brd3", 1},    // ...by its codes as by its extension
    };
    for (const Coded& c : coded) {
        const platform::FolderItem f(root_ / c.name);
        sized(f.path(), 1);
        // Where the file system cannot keep type and creator codes, the rest of this test is
        // skipped, including the listing below.
        if (!f.setMacTypeAndCreator(c.type, "vTz8")) GTEST_SKIP() << "no extended attributes here";
        EXPECT_EQ(Window1::MakeListKind(f), c.kind) << c.name;
    }
    // Listed with the whole name (extensions show on this system).
    listFolder(root_);
    Window1& w = open();
    const int64_t plan = rowNamed(w, "Plan.2024");
    ASSERT_GE(plan, 0);
    // Plan.2024 gets its kind from its codes, because its digit extension matches no document
    // kind. Serial board, with kind 0, is left out of the list like any non-document file.
    EXPECT_EQ(w.Listbox1()->Cell(plan, 5), "2");
    EXPECT_EQ(rowNamed(w, "Serial board"), -1);
    EXPECT_EQ(w.Listbox1()->Cell(rowNamed(w, "Board"), 5), "1");
}

TEST_F(Window1Test, PicturesByKindAndSystemVersion) {
    EXPECT_FALSE(shell::navicard().isNull());
    EXPECT_EQ(Window1::MakeListIcon(1).cacheKey(), shell::naviboard().cacheKey());
    EXPECT_EQ(Window1::MakeListIcon(31).cacheKey(), shell::naviboard().cacheKey());
    EXPECT_EQ(Window1::MakeListIcon(2).cacheKey(), shell::navicard().cacheKey());
    EXPECT_EQ(Window1::MakeListIcon(32).cacheKey(), shell::navicard().cacheKey());
    EXPECT_EQ(Window1::MakeListIcon(0).cacheKey(), shell::fileAny().cacheKey());
    EXPECT_EQ(Window1::MakeListIcon(7).cacheKey(), shell::fileAny().cacheKey());
    // gOSVer is a global read when the folder picture is chosen: 1010 gives the Y folder picture
    // and 1009 the M one.
    Globals::gOSVer = 1010;
    EXPECT_EQ(Window1::MakeListIcon(-1).cacheKey(), shell::folderY().cacheKey());
    Globals::gOSVer = 1009;
    EXPECT_EQ(Window1::MakeListIcon(-1).cacheKey(), shell::folderM().cacheKey());
}

// Each cell is painted onto a white image and sampled at its centre and its bottom-right corner,
// which shows that the whole cell is filled. The column, row % 4, varies to show the colour
// depends on the row alone. Rows 1 and 1001 are odd and come out light blue.
TEST_F(Window1Test, OddRowsGetTheLightBlueBackground) {
    listFolder(root_);
    Window1& w = open();
    for (int64_t row : {0, 1, 2, 3, 5, 1000, 1001}) {
        QImage cell(40, 24, QImage::Format_RGB32);
        cell.fill(Qt::white);
        QPainter p(&cell);
        EXPECT_FALSE(w.Listbox1_CellBackgroundPaint(p, row, int(row % 4)));
        p.end();
        const QColor expected = row % 2 ? QColor(237, 243, 254) : QColor(Qt::white);
        EXPECT_EQ(cell.pixelColor(20, 12), expected) << row;
        EXPECT_EQ(cell.pixelColor(39, 23), expected) << row;
    }
}

TEST_F(Window1Test, SubfoldersAreReadWhenExpandedAndAgainAfterCollapsing) {
    sized(root_ / "sub" / "one.qmcs", 5);
    sized(root_ / "sub" / "deeper" / "two.qmbs", 5);
    listFolder(root_);
    Window1& w = open();
    zovozazor::DocList* list = w.Listbox1();
    QTreeWidgetItem* sub = list->rowItem(1);
    ASSERT_EQ(sub->text(0), "sub");

    // After expanding, the flat rows are the first row, sub, deeper and one.qmcs. The folder sorts
    // before the document by name.
    sub->setExpanded(true);
    auto all = rows(w);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2][0], "deeper");
    EXPECT_EQ(all[2][5], "0");
    EXPECT_EQ(all[3][0], "one.qmcs");
    EXPECT_EQ(all[3][4], (root_ / "sub" / "one.qmcs").string());
    EXPECT_EQ(all[3][5], "32");
    EXPECT_EQ(list->rowItem(3)->parent(), sub);

    // A document added on disk shows after collapsing and expanding.
    sized(root_ / "sub" / "new.qmc", 5);
    // Collapsing drops the children, leaving the first row and sub. Expanding reads the disk
    // again: deeper, new.qmc and one.qmcs, five rows in all, with new.qmc at row 3 by name order.
    sub->setExpanded(false);
    EXPECT_EQ(list->ListCount(), 2);
    sub->setExpanded(true);
    EXPECT_EQ(rowNamed(w, "new.qmc"), 3);
    EXPECT_EQ(list->ListCount(), 5);

    // A sub-folder gone since it was listed: the two messages, no children.
    QTreeWidgetItem* deeper = list->rowItem(2);
    // The folder is removed after it was listed, so its row still exists. Expanding it then meets
    // a missing path and shows the not-found message, followed by the path.
    fs::remove_all(root_ / "sub" / "deeper");
    deeper->setExpanded(true);
    EXPECT_EQ(prompts_.messageBoxes(), (std::vector<std::string>{kNotFound, (root_ / "sub" / "deeper").string()}));
    EXPECT_EQ(deeper->childCount(), 0);
}

TEST_F(Window1Test, LinksAreFollowedUnderTheirOwnNamesAndBrokenOnesLeftOut) {
    sized(root_ / "target" / "real.qmcs", 5);
    sized(root_ / "target" / "board.qmb", 5);
    // The directory link is listed under its own name but with its target's path. The broken link
    // has nothing to read and gets no row.
    fs::create_directory_symlink(root_ / "target", root_ / "alias");
    fs::create_symlink(root_ / "missing.qmcs", root_ / "broken.qmcs");
    // A link without an extension is still known by what it leads to.
    fs::create_symlink(root_ / "target" / "board.qmb", root_ / "今月の予定");
    listFolder(root_);
    Window1& w = open();
    auto all = rows(w);
    // The first row, the alias (as its folder), target, the link to the board.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1][0], "alias");
    EXPECT_EQ(all[1][4], (root_ / "target").string());
    EXPECT_EQ(all[2][0], "target");
    EXPECT_EQ(all[2][4], (root_ / "target").string());
    // The link without an extension takes kind 1 from board.qmb, the file it leads to. Its path
    // column shows the target.
    EXPECT_EQ(all[3][0], "今月の予定");
    EXPECT_EQ(all[3][4], (root_ / "target" / "board.qmb").string());
    EXPECT_EQ(all[3][5], "1");
    EXPECT_TRUE(prompts_.shown.empty());
}

// Even when the folder is missing, its row, label and pop-up all name it, and isSetUp stays true,
// so the window finishes setting up despite the failure.
TEST_F(Window1Test, MissingListedFolderShowsTwoMessagesAndKeepsItsRow) {
    const fs::path gone = root_ / "gone";
    listFolder(gone);
    Window1& w = open();
    EXPECT_EQ(prompts_.messageBoxes(), (std::vector<std::string>{kNotFound, gone.string()}));
    auto all = rows(w);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], (std::vector<std::string>{"gone", "", "", "", gone.string(), "0"}));
    EXPECT_EQ(w.StaticText2()->text().toStdString(), gone.string());
    EXPECT_EQ(w.PopupMenu1()->itemText(0).toStdString(), "gone");
    EXPECT_TRUE(w.isSetUp());
}

TEST_F(Window1Test, EmptyOrRelativeStoredPathsAreMissingFoldersNeverTheCurrentDirectory) {
    // The working directory holds a document that must not show.
    const fs::path cwd = fs::current_path();
    // The working directory is moved to root_, so any stored path read relative to it would list
    // here.qmcs. Only the first message comes, with no path after it, and the first row stays
    // blank.
    fs::current_path(root_);
    sized(root_ / "here.qmcs", 5);
    for (const char* stored : {"", "docs", "./"}) {
        SCOPED_TRACE(stored);
        prompts_.shown.clear();
        // The program's own folder choice is cleared so the stored POSIX path is the one used,
        // since the choice would take precedence (see the next test).
        Globals::gPrefExS[Globals::gPrefExS_DocFolder] = "";
        Globals::gPrefS[Globals::gPrefS_DocFolderPosix] = stored;
        Window1& w = open();
        EXPECT_EQ(prompts_.messageBoxes(), std::vector<std::string>{kNotFound});
        auto all = rows(w);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0], (std::vector<std::string>{"", "", "", "", "", "0"}));
        EXPECT_TRUE(w.StaticText2()->text().isEmpty());
        // Each stored value gets a fresh window from open(), and prompts_.shown is cleared so
        // messages from earlier values do not count.
        closeWindow();
    }
    // The working directory is put back so later tests see the one they started with.
    fs::current_path(cwd);
}

TEST_F(Window1Test, TheProgramsOwnChoiceOfFolderComesFirst) {
    sized(root_ / "notebook.qmcs", 5);
    const fs::path other = fs::path(home_.path()) / "elsewhere";
    sized(other / "mine.qmbs", 5);
    listFolder(root_);
    // Here the stored choice wins over the folder set by listFolder, and the list and label follow
    // it.
    Globals::gPrefExS[Globals::gPrefExS_DocFolder] = other.string();
    Window1& w = open();
    EXPECT_EQ(w.StaticText2()->text().toStdString(), other.string());
    EXPECT_EQ(rowNamed(w, "mine.qmbs"), 1);
    EXPECT_EQ(rowNamed(w, "notebook.qmcs"), -1);
    // The label shows the path: its design text never appears.
    EXPECT_NE(w.StaticText2()->text(), "Untitled");
    EXPECT_EQ(w.StaticText1()->text(), "フォルダの場所：");
}

TEST_F(Window1Test, FolderPopupListsAnotherFolderAndRemembersIt) {
    sized(root_ / "notebook.qmcs", 5);
    const fs::path other = fs::path(home_.path()) / "elsewhere";
    sized(other / "mine.qmbs", 5);
    listFolder(root_);
    Window1& w = open();
    chrome::PopupCocoa* popup = w.PopupMenu1();
    // The pop-up holds three rows: the folder's name first and the folder-selection command last.
    // The three style numbers are checked as they are, unexplained.
    ASSERT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->itemText(0), "docs");
    EXPECT_EQ(popup->itemText(2), "フォルダを選択…");
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->PopupStyle, 12);
    EXPECT_EQ(popup->ArrowPosition, 2);
    EXPECT_EQ(popup->TextAlignment, 2);

    // Another folder.
    prompts_.answerFolder(other.string());
    // Picking row 2 asks for a folder at once, parented to the window. Afterwards the pop-up
    // returns to row 0, now named after the chosen folder, and the choice is stored.
    popup->setCurrentIndex(2);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, platform::ScriptedPrompts::Kind::SelectFolder);
    EXPECT_EQ(prompts_.shown[0].parent, &w);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->count(), 3);
    EXPECT_EQ(popup->itemText(0), "elsewhere");
    EXPECT_EQ(w.StaticText2()->text().toStdString(), other.string());
    EXPECT_EQ(rows(w)[1][0], "mine.qmbs");
    EXPECT_EQ(Globals::gPrefExS[Globals::gPrefExS_DocFolder], other.string());

    // Cancelled: nothing changes but the pop-up's row.
    prompts_.answerFolder(std::nullopt);
    popup->setCurrentIndex(2);
    EXPECT_EQ(prompts_.shown.size(), 2u);
    EXPECT_EQ(popup->currentIndex(), 0);
    EXPECT_EQ(popup->itemText(0), "elsewhere");
    EXPECT_EQ(Globals::gPrefExS[Globals::gPrefExS_DocFolder], other.string());

    // The notebook's own folder (however its path is spelt) is remembered as
    // "no choice".
    prompts_.answerFolder(root_.string() + "/");
    popup->setCurrentIndex(2);
    EXPECT_EQ(Globals::gPrefExS[Globals::gPrefExS_DocFolder], "");
    EXPECT_EQ(popup->itemText(0), "docs");
    EXPECT_EQ(rows(w)[1][0], "notebook.qmcs");
    // Row 0 itself asks nothing.
    popup->setCurrentIndex(0);
    EXPECT_EQ(prompts_.shown.size(), 3u);
}

TEST_F(Window1Test, FolderPopupActsOnlyOnAPickedRow) {
    listFolder(root_);
    Window1& w = openShown();
    chrome::PopupCocoa* popup = w.PopupMenu1();
    popup->setFocus();
    // Wheel notches either way and keys over the closed pop-up: no folder
    // dialog, the row stays.
    for (int delta : {-120, 120, -360}) {
        const QPointF at(20, 10);
        QWheelEvent wheel(at, popup->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(popup, &wheel);
    }
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_F, Qt::Key_Up}) {
        const QString text = key == Qt::Key_F ? "f" : QString();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(popup, &press);
        // Hiding the menu closes it without picking, so no row's action runs.
        popup->hidePopup();  // an arrow key opens the menu; nothing is picked
    }
    EXPECT_TRUE(prompts_.shown.empty());
    EXPECT_EQ(popup->currentIndex(), 0);

    // A row picked in the open menu does act.
    prompts_.answerFolder(std::nullopt);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(popup, &down);
    ASSERT_TRUE(popup->view()->isVisible());
    // The highlight moves to row 2 in the open menu's view, and Return there picks it, as a user's
    // key press would.
    popup->view()->setCurrentIndex(popup->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(popup->view(), &enter);
    ASSERT_EQ(prompts_.shown.size(), 1u);
    EXPECT_EQ(prompts_.shown[0].kind, platform::ScriptedPrompts::Kind::SelectFolder);
    EXPECT_EQ(popup->currentIndex(), 0);
}
