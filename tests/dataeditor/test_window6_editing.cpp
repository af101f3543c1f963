// The data editor's tag and wizard pages and the editing of every list,
// driven through the real window offscreen: board-tag files in both forms
// (the old form's icons through the real resource helper), icons painted in
// the tag list, "+", Backspace, forward delete, drops and header clicks in the
// flat lists, and the wizard tree's expand, edit, reorder, delete, "+Q" and
// "+A" down to the saved file.
#include "window6_fixture.h"

#include "dataeditor/datakind.h"
#include "support/pictbuilder.h"
#include "support/treelisting.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <sys/xattr.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace w6test;
using dataeditor::Window6;
namespace ts = testsupport;

namespace {

// Reads the whole file in binary mode, so byte-for-byte comparisons see every byte; a file that
// cannot be opened gives an empty string.
std::string readAll(const platform::FolderItem& f) {
    std::ifstream in(f.path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Collects column c of the top-level rows only, so the answers nested under wizard questions never
// appear here.
std::vector<std::string> column(const QTreeWidget* list, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < list->topLevelItemCount(); ++r) out.push_back(list->topLevelItem(r)->text(c).toStdString());
    return out;
}

// Sends only a key press, with no release and no modifiers, straight to the list, so it does not
// matter where the keyboard focus is.
void key(QTreeWidget* list, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
}

// The rows dragged inside the list are dropped on the upper or lower half of
// target, or below the last row when there is no target: the place the
// window's drop handler finds there goes to the window's reorder handler.
void dropOn(Window6& w, QTreeWidget* list, QTreeWidgetItem* target, bool upper) {
    // With no target the point sits 2 pixels above the bottom of the viewport, which is below the
    // last row whenever the rows do not fill the list.
    QPoint p(20, list->viewport()->height() - 2);
    if (target) {
        const QRect r = list->visualItemRect(target);
        // One pixel inside the row's top or bottom edge picks the upper or lower half without
        // touching the neighbouring row.
        p = QPoint(r.center().x(), upper ? r.top() + 1 : r.bottom() - 1);
    }
    int newPos = -1, parent = -1;
    // A failed assertion here returns from dropOn only, so the reorder handler is not called with
    // unset positions.
    ASSERT_TRUE(w.dropPlace(list, p, newPos, parent));
    w.DragReorderRows(list, newPos, parent);
}

// The cell editor that "+" or a double-click opened; typing, then Return.
QLineEdit* openEditor(QTreeWidget* list) {
    // Only a visible editor counts, so an editor left hidden by an earlier edit is skipped; the
    // result is nullptr when no cell is being edited.
    for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}
void finishEditing(QTreeWidget* list, const std::optional<std::string>& typed) {
    // Callers wrap this in ASSERT_NO_FATAL_FAILURE, because the assertion below returns from this
    // helper only.
    QLineEdit* editor = openEditor(list);
    ASSERT_NE(editor, nullptr);
    // With no text given, the editor keeps what it already holds, for example the empty text of a
    // row that "+" has just added.
    if (typed) editor->setText(QString::fromStdString(*typed));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &ret);
    // Lets the commit and the closing of the editor run before the caller checks the rows.
    QApplication::processEvents();
}

// A solid fill with a one-pixel frame on all four edges, so that painted or decoded icons can be
// checked both at the edge and in the middle.
QImage iconImage(uint32_t fill, uint32_t frame) {
    QImage img(ts::kIconWidth, ts::kIconHeight, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(fill));
    // The comma operator sets the top and bottom frame pixels of each column in a single loop
    // body.
    for (int x = 0; x < ts::kIconWidth; ++x) img.setPixel(x, 0, frame), img.setPixel(x, ts::kIconHeight - 1, frame);
    for (int y = 0; y < ts::kIconHeight; ++y) img.setPixel(0, y, frame), img.setPixel(ts::kIconWidth - 1, y, frame);
    return img;
}
std::vector<int32_t> pixelsOf(const QImage& img) {
    std::vector<int32_t> out;
    // Row by row from the top left, with alpha masked off, so an opaque red pixel 0xFFFF0000 is
    // stored as 0xFF0000.
    for (int y = 0; y < ts::kIconHeight; ++y)
        for (int x = 0; x < ts::kIconWidth; ++x) out.push_back(int32_t(img.pixel(x, y) & 0xFFFFFF));
    return out;
}
std::vector<uint32_t> pictPixelsOf(const QImage& img) {
    std::vector<uint32_t> out;
    // The same pixels in the same order, as the unsigned values that the picture builder takes.
    for (int32_t v : pixelsOf(img)) out.push_back(uint32_t(v));
    return out;
}
// An all-white icon, which is the value expected wherever an icon row was left blank.
const std::vector<int32_t> kWhiteIcon(size_t(ts::kIconWidth * ts::kIconHeight), 0xFFFFFF);

class Window6EditingTest : public Window6Test {
protected:
    void saveAs(Window6& w, const platform::FolderItem& to) {
        // The file answer is queued before the click, so the save prompt that the click raises
        // finds it waiting.
        prompts_.answerFile(platform::FileChoice{to.nativePath(), 0});
        click(w, 603);
    }
    // The real resource helper, in the bundle where the program looks for it.
    static void installResourceHelper() {
        const platform::FolderItem tools = platform::BundleContents().child("Applications");
        std::filesystem::create_directories(tools.path());
        // Links the helper from the build into the bundle's Applications folder; create_symlink
        // throws if a link with that name already exists.
        std::filesystem::create_symlink(QM_BUNDLE_CONTENTS "/Applications/rsrcCommand",
                                        tools.child("rsrcCommand").path());
    }
};

// The temporary folder pointed into the test's home while it lives.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const platform::FolderItem& folder) : folder_(folder) {
        // The previous TMPDIR is kept, if one was set, so the destructor can put it back.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        std::filesystem::create_directories(folder.path());
        // The last argument 1 overwrites any TMPDIR already set, so temporary files of the code
        // under test land in the test's home.
        setenv("TMPDIR", folder.nativePath().c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        // With no earlier value the variable is removed again rather than set to an empty string.
        if (old_) setenv("TMPDIR", old_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    const platform::FolderItem& folder() const { return folder_; }
    // Each entry's tree, the entry itself first (the folder's own time moves
    // with every entry made and removed in it).
    std::vector<testsupport::TreeListing> listings() const {
        std::vector<testsupport::TreeListing> out;
        // One listing per entry, so a change anywhere inside a planted tree shows up in the
        // comparison.
        for (const platform::FolderItem& e : folder_.entries()) out.push_back(testsupport::listTree(e.path()));
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const platform::FolderItem& e : folder_.entries()) out.push_back(e.name());
        return out;
    }

private:
    platform::FolderItem folder_;
    std::optional<std::string> old_;
};

} // namespace

TEST_F(Window6EditingTest, BoardTagFilesOpenAndSaveByteForByteAndEachLoadAppendsItsPictures) {
    // Two framed icons with different fill and frame colours, so the checks can tell them apart.
    const std::vector<int32_t> red = ts::FramedIcon(0xFF0000, 0x000000);
    const std::vector<int32_t> odd = ts::FramedIcon(0x123456, 0xABCDEF);
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts, markers;
    } cases[] = {
        {"empty", ts::BtagFile({}), {}, {}},
        {"texts and icons", ts::BtagFile({{"タグA", {}}, {"", red}, {"", odd}, {"", {}}}), {"タグA", "", "", ""},
         {"text", "0", "1", "text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a closed window, so the previous case's rows are not carried over.
        closeWindow();
        Window6& w = openPicked(611, "tags", c.bytes);
        // Pins the length of the encoding of a file with no rows.
        if (std::string(c.name) == "empty") EXPECT_EQ(c.bytes.size(), 15u);
        EXPECT_EQ(w.page(), 1);
        EXPECT_EQ(w.Title(), "tags");
        EXPECT_EQ(w.pFI, picked("tags"));
        EXPECT_EQ(column(w.Listbox1(), 0), c.texts);
        EXPECT_EQ(column(w.Listbox1(), 1), c.markers);
        saveAs(w, picked("tags copy"));
        // Saving unchanged data must reproduce the loaded bytes exactly.
        EXPECT_EQ(readAll(picked("tags copy")), c.bytes);
        EXPECT_EQ(picked("tags copy").macType(), "pref");
    }
    // A second load: its rows name the pictures it appended, after the first's.
    Window6& w = *static_cast<Window6*>(shell::Window6()->widget());
    ASSERT_EQ(w.pPict.size(), 2u);
    prompts_.answerFile(platform::FileChoice{picked("tags").nativePath(), 0});
    // Loading again without closing: the new rows point at pictures 2 and 3, after the two already
    // held.
    chooseRow(w, 611);
    EXPECT_EQ(column(w.Listbox1(), 1), std::vector<std::string>({"text", "2", "3", "text"}));
    ASSERT_EQ(w.pPict.size(), 4u);
    // Index 3 is the second picture of the second load, which is the odd-coloured icon.
    EXPECT_EQ(pixelsOf(w.pPict[3]), odd);
    // Loading, even into a window that already has pictures, does not count as a change.
    EXPECT_FALSE(w.pChanged);
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

TEST_F(Window6EditingTest, ARefusedTagOrWizardFileLeavesThePageShownBefore) {
    installBoth();
    const struct {
        int tag;
        dataeditor::DataKind kind;
        std::string bytes;
    } cases[] = {
        {611, dataeditor::DataKind::Btag, ts::CkidFile({"x"})},
        {613, dataeditor::DataKind::Wizd, ts::BtagFile({{"A", {}}})},
        {611, dataeditor::DataKind::Btag, ts::DataHeader("btag", ts::DataFileForm::Current) + ts::Int32Bytes(5000)},
        {613, dataeditor::DataKind::Wizd, ts::DataHeader("wizd", ts::DataFileForm::Current) + ts::DataRecord("-3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        closeWindow();
        Window6& w = open();
        // A word page is shown first, so the checks below can see that a refused file leaves it as
        // it was.
        chooseRow(w, 639);
        // Clearing the prompts leaves only the refusal's message box to be counted.
        prompts_.shown.clear();
        put(picked("other"), c.bytes);
        prompts_.answerFile(platform::FileChoice{picked("other").nativePath(), 0});
        chooseRow(w, c.tag);
        ASSERT_EQ(shownCount(Kind::MessageBox), 1u);
        EXPECT_EQ(prompts_.shown.back().text, dataeditor::WrongFileMessage(c.kind));
        EXPECT_EQ(w.page(), 4);
        EXPECT_EQ(w.Title(), "word");
        EXPECT_EQ(w.pFI, userFolder().child("word"));
        EXPECT_EQ(words(w), Words({{"語1", "タグ1"}, {"語2", ""}}));
        // The refused file has put no rows into either the tag list or the wizard tree.
        EXPECT_EQ(w.Listbox1()->topLevelItemCount() + w.Listbox3()->topLevelItemCount(), 0);
    }
}

TEST_F(Window6EditingTest, AFailedSaveOfTagsOrWizardIsReportedAndKeepsTheChangedMark) {
    const struct {
        int tag;
        std::string bytes;
        std::function<void(Window6&)> editIt;
    } cases[] = {
        {611, ts::BtagFile({{"A", {}}}), [](Window6& w) { edit(w.Listbox1(), 0, 0, "B"); }},
        {613, ts::WizdFile({{"Q", {}}}), [](Window6& w) { edit(w.Listbox3(), 0, 0, "R"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        closeWindow();
        Window6& w = openPicked(c.tag, "data", c.bytes);
        c.editIt(w);
        // The edit must set the changed mark, or the save failure below would prove nothing.
        ASSERT_TRUE(w.pChanged);
        prompts_.shown.clear();
        // The hook fails every write; it is reset right after the click so that later writes in
        // the test succeed.
        platform::setWriteFailureHook([](const std::filesystem::path&) { return true; });
        click(w, 602);
        platform::setWriteFailureHook(nullptr);
        EXPECT_EQ(dialogTexts(), std::vector<std::string>({"「data」を保存できませんでした。"}));
        EXPECT_TRUE(w.pChanged);
        // The file on disk keeps its old bytes after the failed save.
        EXPECT_EQ(readAll(picked("data")), c.bytes);
    }
}

TEST_F(Window6EditingTest, OldFormTagsTakeTheirIconsThroughTheResourceHelper) {
    installResourceHelper();
    // TMPDIR points into the test's home while this test runs, so leftovers of the icon extraction
    // can be checked.
    const ScopedTemporaryFolder tmp(home_.home().child("tmp"));

    QImage red = iconImage(0xFF0000, 0xFFFFFF), green = iconImage(0x00FF00, 0x000080);
    const std::string pict129 = ts::pictOfPixels(ts::kIconWidth, ts::kIconHeight, pictPixelsOf(red));
    const std::string pict130 = ts::pictOfPixels(ts::kIconWidth, ts::kIconHeight, pictPixelsOf(green));
    // One fork with both pictures, and one that has only picture 130, for the case where a picture
    // is missing.
    const std::string both = ts::resourceFork({{"PICT", 129, pict129}, {"PICT", 130, pict130}});
    const std::string only130 = ts::resourceFork({{"PICT", 130, pict130}});
    enum Source { AppleDouble, Attribute, None };
    const struct {
        const char* name;
        Source source;
        std::string fork;
        std::vector<int32_t> first, second;  // the two icon rows' pixels as saved
        std::string told;                    // what the user is told on opening, after the file's name
    } cases[] = {
        {"AppleDouble file", AppleDouble, both, pixelsOf(red), pixelsOf(green), ""},
        {"extended attribute", Attribute, both, pixelsOf(red), pixelsOf(green), ""},
        {"picture 129 missing", AppleDouble, only130, pixelsOf(green), kWhiteIcon,
         "PICTリソースが足りないため、4行目のアイコンは空白になります。"},
        {"no fork at all", None, "", kWhiteIcon, kWhiteIcon,
         "リソースフォークを読み込めないため、2行目、4行目のアイコンは空白になります。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        // The picked folder is emptied, so a sidecar written by an earlier case cannot feed the
        // next one.
        std::filesystem::remove_all(home_.home().child("picked").path());
        const platform::FolderItem file = picked("old tags");
        // Empty lines in the old-form file become the icon rows, here rows 2 and 4.
        put(file, ts::OldBtagFile({"A", "", "B", ""}));
        if (c.source == AppleDouble) put(picked("._old tags"), ts::appleDouble(c.fork));
        // The fork goes into the extended attribute; on a file system that refuses user attributes
        // the case fails and is skipped.
        if (c.source == Attribute &&
            setxattr(file.path().c_str(), "user.com.apple.ResourceFork", c.fork.data(), c.fork.size(), 0) != 0) {
            ADD_FAILURE() << "the temporary folder takes no extended attributes";
            continue;
        }
        Window6& w = open();
        prompts_.answerFile(platform::FileChoice{file.nativePath(), 0});
        chooseRow(w, 611);
        EXPECT_EQ(column(w.Listbox1(), 0), std::vector<std::string>({"A", "", "B", ""}));
        EXPECT_EQ(column(w.Listbox1(), 1), std::vector<std::string>({"text", "0", "text", "1"}));
        ASSERT_EQ(w.pPict.size(), 2u);
        // Any failure here returns from the whole test, since ASSERT_EQ is used inside the test
        // body.
        for (const QImage& icon : w.pPict)  // white is not drawn
            for (int i = 0; i < ts::kIconWidth * ts::kIconHeight; ++i) {
                const QRgb px = icon.pixel(i % ts::kIconWidth, i / ts::kIconWidth);
                if ((px & 0xFFFFFF) == 0xFFFFFF) ASSERT_EQ(qAlpha(px), 0);
            }
        // Expected to be 2 when both pictures load, 1 when only one does (the missing-129 case),
        // and 0 when there is no fork.
        EXPECT_EQ(w.pMax, c.source == None ? 0 : (c.second == kWhiteIcon ? 1 : 2));
        // Icon rows left blank are told of when the file opens, before any save.
        if (c.told.empty()) {
            EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
        } else {
            ASSERT_EQ(prompts_.shown.size(), 2u);  // the open dialog, then the caution
            EXPECT_EQ(prompts_.shown[1].text, "「old tags」のアイコンを読み込めませんでした。");
            EXPECT_EQ(prompts_.shown[1].explanation,
                      c.told + "このまま保存すると、空白のアイコンとして保存されます。");
        }
        // Nothing of the extraction is left in the temporary folder.
        EXPECT_EQ(tmp.names(), std::vector<std::string>{});
        // Saved, it is the current form.
        prompts_.shown.clear();
        saveAs(w, picked("new tags"));
        // Blank icon rows are written as all-white icons in the current form.
        EXPECT_EQ(readAll(picked("new tags")), ts::BtagFile({{"A", {}}, {"", c.first}, {"B", {}}, {"", c.second}}));
        EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
        prompts_.shown.clear();
    }
}

TEST_F(Window6EditingTest, FoldersAndLinksPlantedInTheTemporaryFolderAreNeitherUsedNorChanged) {
    installResourceHelper();
    const ScopedTemporaryFolder tmp(home_.home().child("tmp"));
    // Two framed icons with different fill and frame colours, so each loaded picture can be
    // matched to its source.
    const QImage red = iconImage(0xFF0000, 0x000000), green = iconImage(0x00FF00, 0x000080);
    const platform::FolderItem file = picked("old tags");
    // The second line holds text, so only the first and third rows become icon rows.
    put(file, ts::OldBtagFile({"", "A", ""}));
    put(picked("._old tags"),
        ts::appleDouble(ts::resourceFork(
            {{"PICT", 129, ts::pictOfPixels(ts::kIconWidth, ts::kIconHeight, pictPixelsOf(red))},
             {"PICT", 130, ts::pictOfPixels(ts::kIconWidth, ts::kIconHeight, pictPixelsOf(green))}})));
    // The user's own files, which another user's links point at.
    const platform::FolderItem mine = home_.home().child("mine");
    put(mine.child("129.tiff"), "my 129");
    put(mine.child("notes"), "my notes");
    // The contents the user's files must still have after every case.
    const std::map<std::string, std::string> myFiles = {{"129.tiff", "my 129"}, {"notes", "my notes"}};
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path& dated)> plant;
    } cases[] = {
        {"the pictures' folder a link to a folder of the user's",
         [&](const std::filesystem::path& dated) { std::filesystem::create_directory_symlink(mine.path(), dated / "PICT"); }},
        {"the pictures' names links to files of the user's",
         [&](const std::filesystem::path& dated) {
             std::filesystem::create_directory(dated / "PICT");
             std::filesystem::create_symlink(mine.child("notes").path(), dated / "PICT" / ".129.tiff.part");
             std::filesystem::create_symlink(mine.child("129.tiff").path(), dated / "PICT" / "129.tiff");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeWindow();
        // Folders at every name a date-and-time naming would choose around now.
        const QDateTime now = QDateTime::currentDateTime();
        // Thirteen seconds of names, from two before now to ten after, cover any date-and-time
        // folder name a load started now could choose.
        for (int s = -2; s <= 10; ++s) {
            const std::filesystem::path dated =
                tmp.folder().path() / now.addSecs(s).toString("yyyyMMddHHmmss").toStdString();
            std::filesystem::create_directory(dated);
            c.plant(dated);
        }
        // Snapshots taken before the load, to be compared with the folder afterwards.
        const std::vector<std::string> planted = tmp.names();
        const std::vector<ts::TreeListing> plantedTree = tmp.listings();

        Window6& w = open();
        prompts_.answerFile(platform::FileChoice{file.nativePath(), 0});
        chooseRow(w, 611);
        // An assertion, because the picture indexes checked below need both icon rows to be
        // present.
        ASSERT_EQ(column(w.Listbox1(), 1), std::vector<std::string>({"0", "text", "1"}));
        // The pictures still come from the fork, not from the planted links.
        EXPECT_EQ(pixelsOf(w.pPict[0]), pixelsOf(red));
        EXPECT_EQ(pixelsOf(w.pPict[1]), pixelsOf(green));
        EXPECT_EQ(shownCount(Kind::Dialog), 0u);

        // Nothing planted was used, changed or removed, nothing of the
        // user's was touched, and the load's own folder is gone.
        EXPECT_EQ(tmp.names(), planted);
        EXPECT_EQ(tmp.listings(), plantedTree);
        // Reads every file in the user's folder again, so the map compares both names and contents
        // with myFiles.
        std::map<std::string, std::string> now_;
        for (const platform::FolderItem& f : mine.entries()) now_[f.name()] = readAll(f);
        EXPECT_EQ(now_, myFiles);
        // Emptied and made again, so the next case plants into a fresh folder.
        std::filesystem::remove_all(tmp.folder().path());
        std::filesystem::create_directories(tmp.folder().path());
    }
}

TEST_F(Window6EditingTest, IconRowsPaintTheirPictureAndABadMarkerPaintsNothing) {
    const std::vector<int32_t> icon = ts::FramedIcon(0x00C000, 0xC00000);
    Window6& w = openPicked(611, "tags", ts::BtagFile({{"文字", {}}, {"", icon}, {"", icon}}));
    QTreeWidget* list = w.Listbox1();
    // Sets the marker directly to a number with no picture behind it, to check that such a row is
    // painted without an icon.
    list->topLevelItem(2)->setText(1, "99");  // names no picture
    // Lets the list repaint before the viewport is grabbed.
    QApplication::processEvents();
    const QImage shot = list->viewport()->grab().toImage();
    const QRect iconRow = list->visualItemRect(list->topLevelItem(1));
    const QRect badRow = list->visualItemRect(list->topLevelItem(2));
    const QRect textRow = list->visualItemRect(list->topLevelItem(0));
    // Offsets are taken from each row's top left, and alpha is masked off so only the colour is
    // compared.
    auto at = [&](const QRect& row, int x, int y) { return shot.pixel(row.left() + x, row.top() + y) & 0xFFFFFF; };
    // Both this point and (45, 15) are expected to show the frame colour, while (20, 8) shows the
    // fill.
    EXPECT_EQ(at(iconRow, 0, 0), 0xC00000u);
    EXPECT_EQ(at(iconRow, 45, 15), 0xC00000u);
    EXPECT_EQ(at(iconRow, 20, 8), 0x00C000u);
    for (const QRect& row : {badRow, textRow}) {
        // Neither the bad-marker row nor the text row shows the frame or the fill colour.
        EXPECT_NE(at(row, 0, 0), 0xC00000u);
        EXPECT_NE(at(row, 45, 8), 0x00C000u);
    }
    // A double-click opens a text row for typing, never an icon row.
    for (const auto& [row, opens] : {std::pair{iconRow, false}, std::pair{textRow, true}}) {
        const QPoint p = row.center();
        // The row is made current first, so the double-click lands on a selected row.
        list->setCurrentItem(list->itemAt(p));
        // Press, release, double-click, then release: the sequence a real double-click sends.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // No button is held in a release event; the other events hold the left button.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent e(type, p, list->viewport()->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &e);
        }
        EXPECT_EQ(openEditor(list) != nullptr, opens);
        // The editor is closed again so that it does not stay open into the next row's check.
        if (opens) ASSERT_NO_FATAL_FAILURE(finishEditing(list, std::nullopt));
    }
}

TEST_F(Window6EditingTest, TheFlatListsAreEditedInPlaceAndKeepTheirOrder) {
    installBoth();
    // Writes three tag rows into the user's folder, so the btag case has rows to start from.
    put(userFolder().child("btag"), ts::BtagFile({{"甲", {}}, {"乙", {}}, {"丙", {}}}));
    const struct {
        const char* kind;
        int tag;
        // Pointers to member functions, so one loop can drive the three pages' lists and "+"
        // buttons.
        QTreeWidget* (Window6::*list)() const;
        QPushButton* (Window6::*plus)() const;
        std::vector<std::string> rows;
    } cases[] = {
        {"btag", 636, &Window6::Listbox1, &Window6::BevelButton1, {"甲", "乙", "丙"}},
        {"ckid", 637, &Window6::Listbox2, &Window6::BevelButton2, {"利用者A", "利用者B", "利用者C"}},
        {"word", 639, &Window6::Listbox4, &Window6::BevelButton4, {"語1", "語2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        closeWindow();
        Window6& w = open();
        chooseRow(w, c.tag);
        // The list and button are fetched from the window opened in this case.
        QTreeWidget* list = (w.*c.list)();
        QPushButton* plus = (w.*c.plus)();
        ASSERT_EQ(column(list, 0), c.rows);

        // "+" then leaving the cell without typing: an empty last row, no change.
        ASSERT_TRUE(plus->isEnabled());
        plus->click();
        ASSERT_NO_FATAL_FAILURE(finishEditing(list, std::nullopt));
        std::vector<std::string> expected = c.rows;
        expected.push_back("");
        EXPECT_EQ(column(list, 0), expected);
        // A row left empty is not counted as a change.
        EXPECT_FALSE(w.pChanged);

        // Forward delete, Backspace with nothing selected, a header click: no change.
        list->setCurrentItem(list->topLevelItem(0));
        key(list, Qt::Key_Delete);
        list->clearSelection();
        key(list, Qt::Key_Backspace);
        // A point 5 pixels into the first header section.
        const QPoint header(list->header()->sectionViewportPosition(0) + 5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, header, list->header()->mapToGlobal(header), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, header, list->header()->mapToGlobal(header), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->header()->viewport(), &press);
        QCoreApplication::sendEvent(list->header()->viewport(), &release);
        // None of these three actions changes the rows.
        EXPECT_EQ(column(list, 0), expected);
        EXPECT_FALSE(w.pChanged);

        // Backspace deletes the selected row and enables "save".
        list->setCurrentItem(list->topLevelItem(int(expected.size()) - 1));
        key(list, Qt::Key_Backspace);
        EXPECT_EQ(column(list, 0), c.rows);
        // Deleting the row sets the changed mark, even though the rows now match the file on disk.
        EXPECT_TRUE(w.pChanged);
        EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
        click(w, 602);
        // Saving clears the changed mark, so the next steps check that the drop sets it again.
        ASSERT_FALSE(w.pChanged);

        // The first row dropped below the last: moved and changed.
        list->setCurrentItem(list->topLevelItem(0));
        // The drop on the lower half of the last row puts the dragged first row at the end.
        dropOn(w, list, list->topLevelItem(list->topLevelItemCount() - 1), false);
        std::vector<std::string> moved(c.rows.begin() + 1, c.rows.end());
        moved.push_back(c.rows.front());
        EXPECT_EQ(column(list, 0), moved);
        EXPECT_TRUE(w.pChanged);

        // "+" and typing: a change; it is saved in the new order.
        plus->click();
        ASSERT_NO_FATAL_FAILURE(finishEditing(list, "新しい行"));
        moved.push_back("新しい行");
        EXPECT_EQ(column(list, 0), moved);
        click(w, 602);
        closeWindow();
        // Reopening reads back from disk, which proves that the new order and the new row were
        // saved.
        Window6& again = open();
        chooseRow(again, c.tag);
        EXPECT_EQ(column((again.*c.list)(), 0), moved);
        // A row added by "+" in the tag list is a text row.
        if (std::string(c.kind) == "btag") EXPECT_EQ(column(again.Listbox1(), 1).back(), "text");
    }
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

namespace {

std::string wizard() {
    // Three questions: four answers, two answers, and one question with no answers.
    return ts::WizdFile({{"天気", {{"晴れ", "傘不要"}, {"雨", "傘"}, {"雪", "長靴"}, {"曇", "様子見"}}},
                         {"食事", {{"和", "米"}, {"洋", "パン"}}},
                         {"移動", {}}});
}

// Each row of the tree from the top: indented answers, then the hidden link.
std::vector<std::string> tree(const Window6& w) {
    std::vector<std::string> out;
    for (const dataeditor::WizdRow& r : w.wizdRows())
        out.push_back((r.isQuestion() ? "" : "  ") + r.text + (r.isQuestion() || r.body.empty() ? "" : "=" + r.body) + " " + r.link +
                      r.mark);
    return out;
}

} // namespace

TEST_F(Window6EditingTest, TheWizardTreeIsExpandedEditedAndExtended) {
    Window6& w = openPicked(613, "wiz", wizard());
    QTreeWidget* list = w.Listbox3();
    EXPECT_EQ(w.page(), 3);
    // All three questions start collapsed, each linked by its position in the file.
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0c", "食事 1c", "移動 2c"}));
    // The file has three questions, and pMax is 3.
    EXPECT_EQ(w.pMax, 3);
    // With no row selected, neither the "+Q" nor the "+A" button is enabled.
    EXPECT_FALSE(w.BevelButton3()->isEnabled() || w.BevelButton5()->isEnabled());

    // Expanding and collapsing is no edit.
    list->topLevelItem(1)->setExpanded(true);
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0c", "食事 1e", "  和=米 1:1", "  洋=パン 1:2", "移動 2c"}));
    list->topLevelItem(1)->setExpanded(false);
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0c", "食事 1c", "移動 2c"}));
    // Expanding shows answer rows but does not set the changed mark.
    EXPECT_FALSE(w.pChanged);

    // Edits go into the edited row: the second question's text, an answer's
    // body; column 1 of a question shows only.
    list->topLevelItem(0)->setExpanded(true);
    list->setCurrentItem(list->topLevelItem(2));  // another row selected
    // Top-level row 1 is still 食事, even with 天気 expanded, so the edit lands on question 1 and not
    // on the selected row.
    edit(list, 1, 0, "昼食");
    // Column 1 of an answer is its body, which ends up in that answer's ans field.
    list->topLevelItem(0)->child(1)->setText(1, "雨傘");
    // Column 1 of a question shows only: items[2] keeps its question text.
    list->topLevelItem(2)->setText(1, "見えるだけ");
    EXPECT_EQ(w.pItem.items[0].quest, "天気");
    EXPECT_EQ(w.pItem.items[1].quest, "昼食");
    EXPECT_EQ(w.pItem.items[0].answers[1].ans, "雨傘");
    EXPECT_EQ(w.pItem.items[2].quest, "移動");
    EXPECT_TRUE(w.pChanged);

    // "+Q" on an answer row: the new question comes after that question's
    // last answer, open for typing.
    list->setCurrentItem(list->topLevelItem(0)->child(1));
    ASSERT_TRUE(w.BevelButton3()->isEnabled() && w.BevelButton5()->isEnabled());
    // The new question is numbered 3, so it takes the next index in the items and is not
    // renumbered by its row position.
    w.BevelButton3()->click();
    ASSERT_NO_FATAL_FAILURE(finishEditing(list, "新問"));
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0e", "  晴れ=傘不要 0:1", "  雨=雨傘 0:2", "  雪=長靴 0:3",
                                                 "  曇=様子見 0:4", "新問 3c", "昼食 1c", "移動 2c"}));
    EXPECT_EQ(w.pItem.items.size(), 4u);
    EXPECT_EQ(w.pItem.items[3].quest, "新問");

    // "+A" on a collapsed question: it opens and the new answer is answer 1;
    // "+A" on answer 2 of 4: the new one is answer 3.
    list->setCurrentItem(list->topLevelItem(3));
    w.BevelButton5()->click();
    ASSERT_NO_FATAL_FAILURE(finishEditing(list, "徒歩"));
    list->setCurrentItem(list->topLevelItem(0)->child(1));
    // Inserted after 雨 as answer 3, so 雪 and 曇 move to 4 and 5.
    w.BevelButton5()->click();
    ASSERT_NO_FATAL_FAILURE(finishEditing(list, "霧"));
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0e", "  晴れ=傘不要 0:1", "  雨=雨傘 0:2", "  霧 0:3",
                                                 "  雪=長靴 0:4", "  曇=様子見 0:5", "新問 3c", "昼食 1c", "移動 2e",
                                                 "  徒歩 2:1"}));
    // An answer added by "+A" has an empty body.
    EXPECT_EQ(w.pItem.items[2].answers, std::vector<dataeditor::WizdAnswer>({{"徒歩", ""}}));

    // Backspace on an answer and on a question; forward delete does nothing.
    list->setCurrentItem(list->topLevelItem(0)->child(0));
    // Forward delete does nothing; the Backspace after it removes 晴れ, and the remaining answers
    // are renumbered from 1.
    key(list, Qt::Key_Delete);
    key(list, Qt::Key_Backspace);
    list->setCurrentItem(list->topLevelItem(1));  // 新問, number 3
    key(list, Qt::Key_Backspace);
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0e", "  雨=雨傘 0:1", "  霧 0:2", "  雪=長靴 0:3",
                                                 "  曇=様子見 0:4", "昼食 1c", "移動 2e", "  徒歩 2:1"}));
    // Removing 新問 leaves three items again.
    EXPECT_EQ(w.pItem.items.size(), 3u);
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

TEST_F(Window6EditingTest, TheWizardTreeIsReorderedByDropsAndSavedFromTheTop) {
    Window6& w = openPicked(613, "wiz", wizard());
    QTreeWidget* list = w.Listbox3();
    // Only the first question is expanded, so its answers lie between it and 食事.
    list->topLevelItem(0)->setExpanded(true);
    const std::vector<std::string> start = {"天気 0e", "  晴れ=傘不要 0:1", "  雨=傘 0:2", "  雪=長靴 0:3",
                                            "  曇=様子見 0:4", "食事 1c", "移動 2c"};
    ASSERT_EQ(tree(w), start);

    // Refused drops: a question among answers, an answer above another
    // question or just below the next question row.
    const struct {
        const char* name;
        std::function<QTreeWidgetItem*()> source, target;
        bool upper;
        const char* message;
    } refused[] = {
        {"question into answers", [&] { return list->topLevelItem(2); }, [&] { return list->topLevelItem(0)->child(1); },
         true, "設問は答えには移動できません。"},
        {"answer above another question", [&] { return list->topLevelItem(0)->child(0); },
         [&] { return list->topLevelItem(2); }, true, "答えは設問を跨いで移動できません。"},
        {"answer just below the next question", [&] { return list->topLevelItem(0)->child(3); },
         [&] { return list->topLevelItem(1); }, false, "答えは設問を跨いで移動できません。"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        prompts_.shown.clear();
        list->setCurrentItem(c.source());
        dropOn(w, list, c.target(), c.upper);
        EXPECT_EQ(dialogTexts(), std::vector<std::string>({c.message}));
        EXPECT_EQ(tree(w), start);
        EXPECT_FALSE(w.pChanged);
    }

    // Answer 3 of 4 to the first place: renumbered from the rows.
    list->setCurrentItem(list->topLevelItem(0)->child(2));
    // Dropped on the upper half of the first answer, 雪 becomes answer 1 and the others move down
    // one.
    dropOn(w, list, list->topLevelItem(0)->child(0), true);
    EXPECT_EQ(tree(w), std::vector<std::string>({"天気 0e", "  雪=長靴 0:1", "  晴れ=傘不要 0:2", "  雨=傘 0:3",
                                                 "  曇=様子見 0:4", "食事 1c", "移動 2c"}));
    EXPECT_TRUE(w.pChanged);
    // The expanded question below the last: it keeps its answers, once.
    list->setCurrentItem(list->topLevelItem(0));
    // No target drops below the last row; the question carries its answers with it, and they are
    // not duplicated.
    dropOn(w, list, nullptr, false);
    EXPECT_EQ(tree(w), std::vector<std::string>({"食事 1c", "移動 2c", "天気 0e", "  雪=長靴 0:1",
                                                 "  晴れ=傘不要 0:2", "  雨=傘 0:3", "  曇=様子見 0:4"}));
    // A collapsed question to the top.
    list->setCurrentItem(list->topLevelItem(1));
    // The upper half of the first row puts 移動 at the top.
    dropOn(w, list, list->topLevelItem(0), true);
    EXPECT_EQ(tree(w)[0], "移動 2c");

    // Saved and reloaded: the questions in row order, numbered from the top.
    saveAs(w, picked("wiz copy"));
    // The file holds the questions in row order, and each question's answers in their new order.
    EXPECT_EQ(readAll(picked("wiz copy")),
              ts::WizdFile({{"移動", {}},
                            {"食事", {{"和", "米"}, {"洋", "パン"}}},
                            {"天気", {{"雪", "長靴"}, {"晴れ", "傘不要"}, {"雨", "傘"}, {"曇", "様子見"}}}}));
    closeWindow();
    Window6& again = openPicked(613, "wiz copy", readAll(picked("wiz copy")));
    // On reload the links are numbered 0, 1, 2 from the top, no longer the old numbers.
    EXPECT_EQ(tree(again), std::vector<std::string>({"移動 0c", "食事 1c", "天気 2c"}));
}

TEST_F(Window6EditingTest, TagsAndWizardExportAsTextFromTheirPages) {
    const std::vector<int32_t> red = ts::FramedIcon(0xFF0000, 0x000000);
    Window6& w = openPicked(611, "tags", ts::BtagFile({{"タグA", {}}, {"", red}}));
    const platform::FolderItem folder = picked("tags export");
    // For tags, the export is answered with a folder.
    prompts_.answerFile(platform::FileChoice{folder.nativePath(), 0});
    click(w, 604);
    // The text file starts with the first tag, and the one icon row gives exactly one png beside
    // it.
    EXPECT_TRUE(folder.child("btag.txt").exists());
    EXPECT_EQ(readAll(folder.child("btag.txt")).find("タグA"), 0u);
    const std::vector<platform::FolderItem> entries = folder.entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const platform::FolderItem& f) { return f.extension() == "png"; }),
              1);

    closeWindow();
    Window6& z = openPicked(613, "wiz", wizard());
    const platform::FolderItem text = picked("wiz.txt");
    // For the wizard, the export is answered with a single text file.
    prompts_.answerFile(platform::FileChoice{text.nativePath(), 0});
    click(z, 604);
    const std::string written = readAll(text);
    for (const char* q : {"天気", "食事", "移動"}) EXPECT_NE(written.find(q), std::string::npos) << q;
    // Exporting does not set the changed mark.
    EXPECT_FALSE(z.pChanged);
    EXPECT_EQ(shownCount(Kind::Dialog), 0u);
}

namespace {
// The selected rows' first cells.
std::vector<std::string> selectedTexts(const QTreeWidget* list) {
    std::vector<std::string> out;
    for (const QTreeWidgetItem* it : list->selectedItems()) out.push_back(it->text(0).toStdString());
    return out;
}
void clickRow(QTreeWidget* list, QTreeWidgetItem* item) {
    // A real click at the row's centre, so the selection comes from the list itself and not from
    // setCurrentItem.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}
} // namespace

TEST_F(Window6EditingTest, AfterBackspaceTheRowNowInItsPlaceIsSelected) {
    Window6& w = openPicked(614, "words", ts::WordFile({{"一", ""}, {"二", ""}, {"三", ""}}));
    w.activateWindow();
    QTreeWidget* words = w.Listbox4();
    clickRow(words, words->topLevelItem(1));
    ASSERT_EQ(selectedTexts(words), std::vector<std::string>{"二"});
    const struct {
        std::vector<std::string> rows, selected;
    } presses[] = {{{"一", "三"}, {"三"}}, {{"一"}, {"一"}}, {{}, {}}};
    for (const auto& after : presses) {
        QTest::keyClick(words, Qt::Key_Backspace);
        EXPECT_EQ(column(words, 0), after.rows);
        EXPECT_EQ(selectedTexts(words), after.selected);
    }

    // In the wizard tree the next question takes the place, and "+A" acts on it.
    closeWindow();
    Window6& z = openPicked(613, "wiz", wizard());
    QTreeWidget* list = z.Listbox3();
    clickRow(list, list->topLevelItem(1));  // 食事
    QTest::keyClick(list, Qt::Key_Backspace);
    // Removing 食事 renumbers 移動 from 2 to 1, and 移動 becomes the selected row.
    EXPECT_EQ(tree(z), std::vector<std::string>({"天気 0c", "移動 1c"}));
    EXPECT_EQ(selectedTexts(list), std::vector<std::string>{"移動"});
    ASSERT_TRUE(z.BevelButton3()->isEnabled() && z.BevelButton5()->isEnabled());
    // "+A" acts on the question that took the deleted row's place.
    QTest::mouseClick(z.BevelButton5(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(finishEditing(list, "徒歩"));
    EXPECT_EQ(tree(z), std::vector<std::string>({"天気 0c", "移動 1e", "  徒歩 1:1"}));
    // An answer's place goes to the answer after it, or to the row below.
    clickRow(list, list->topLevelItem(1)->child(0));
    QTest::keyClick(list, Qt::Key_Backspace);
    EXPECT_EQ(tree(z), std::vector<std::string>({"天気 0c", "移動 1e"}));
    // With no answer after the deleted one, 移動 is the row selected afterwards.
    EXPECT_EQ(selectedTexts(list), std::vector<std::string>{"移動"});
}

TEST_F(Window6EditingTest, TheUserResizesTheColumnsOfTheTwoColumnLists) {
    Window6& w = open();
    for (QTreeWidget* list : {w.Listbox3(), w.Listbox4()}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // The list's page is shown first, so its header gets a real width before the sizes are
        // read.
        w.PagePanel1()->setCurrentIndex(list == w.Listbox3() ? 3 : 4);
        QApplication::processEvents();
        QHeaderView* header = list->header();
        const int first = header->sectionSize(0);
        // The two sections start about equal, within 4 pixels.
        EXPECT_NEAR(first, header->sectionSize(1), 4);  // two halves to begin with
        // The divider dragged 80 points to the left.
        const QPoint divider(header->sectionViewportPosition(1) - 1, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
        QTest::mouseMove(header->viewport(), divider - QPoint(80, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider - QPoint(80, 0));
        EXPECT_EQ(header->sectionSize(0), first - 80);
        // The second column takes what the first gave up.
        EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), header->viewport()->width());
    }
}
