// The program's whole road on the sample notebook, through the real windows:
// a document's text in the main window, the same document opened in a
// converter window, saved from there as a new document, and that
// document's text shown in the main window again, byte for byte the first;
// and a document converted from iCalendar text shown in the main window.
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"

#include "chrome/toolbar.h"
#include "importer/window2.h"
#include "shell/app.h"
#include "support/converterfixture.h"
#include "zovozazor/doclist.h"

#include <QDate>

namespace fs = std::filesystem;
using importer::Window2;
using zovozazor::Window1;

namespace {

class RoundTripTest : public convtest::ConverterTest {
protected:
    void SetUp() override {
        ConverterTest::SetUp();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    static int64_t rowNamed(Window1& w, const std::string& name) {
        for (int64_t r = 0; r < w.Listbox1()->ListCount(); ++r)
            if (w.Listbox1()->Cell(r, 0).toStdString() == name) return r;
        return -1;
    }
};

} // namespace

TEST_F(RoundTripTest, EverySampleDocumentComesBackFromItsConverterWindowUnchanged) {
    ASSERT_TRUE(samplenotebook::WriteSampleNotebook(home_.path()).ok);
    ASSERT_TRUE(shell::StartUp());
    auto* w = static_cast<Window1*>(shell::Window1()->widget());
    w->Listbox1()->rowItem(rowNamed(*w, samplenotebook::kSubFolder))->setExpanded(true);

    const struct {
        const char* name;
        const char* password;
        const char* savedAs;
    } documents[] = {
        {samplenotebook::kContainerCard, "", "card1.qmcs"},
        {samplenotebook::kSerialCard, "", "card2.qmcs"},
        {samplenotebook::kPasswordCard, samplenotebook::kPassword, "card3.qmcs"},
        {samplenotebook::kContainerBoard, "", "board1.qmbs"},
        {samplenotebook::kSerialBoard, "", "board2.qmbs"},
        {samplenotebook::kSubFolderBoard, "", "board3.qmbs"},
    };
    size_t opened = 0;
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        const int64_t row = rowNamed(*w, d.name);
        ASSERT_GT(row, 0);
        if (*d.password) prompts_.answerPassword(d.password);
        w->Listbox1()->setListIndex(row);
        const std::string first = w->EditField1()->toPlainText().toStdString();
        ASSERT_FALSE(first.empty());

        // The open-document command on the same file.
        prompts_.answerFile(platform::FileChoice{w->Listbox1()->Cell(row, Window1::kColPath).toStdString(), 0});
        if (*d.password) prompts_.answerPassword(d.password);
        ASSERT_TRUE(shell::MenuBar1::Instance().Dispatch("FileOpenDoc", w));
        ASSERT_EQ(shell::ConverterWindows().size(), ++opened);
        auto* conv = static_cast<importer::Window2*>(shell::ConverterWindows().back());
        EXPECT_EQ(conv->text(), first);

        // Its toolbar button, the target chosen in the save dialog.
        const std::string saved = target(d.savedAs);
        prompts_.answerSave(saved);
        chrome::NativeToolbar* toolbar = chrome::toolbarOf(conv);
        ASSERT_NE(toolbar, nullptr);
        qobject_cast<chrome::SegmentedControl*>(toolbar->items().first()->view())->click();
        ASSERT_TRUE(fs::exists(saved));

        w->CngBinToText(saved, Window1::MakeListKind(platform::FolderItem(saved)));
        EXPECT_EQ(w->EditField1()->toPlainText().toStdString(), first);
    }
    for (const auto& s : prompts_.shown)
        EXPECT_TRUE(s.kind == platform::ScriptedPrompts::Kind::SaveFile ||
                    s.kind == platform::ScriptedPrompts::Kind::OpenFile ||
                    s.kind == platform::ScriptedPrompts::Kind::Password)
            << s.text;
}

// A weekly event from 1995 on puts its description on each of its 2,348
// dates. The board that the converter writes from it holds the description
// once, and the main window shows every date with the whole description.
TEST_F(RoundTripTest, AWeeklyEventsLongDescriptionComesBackOnEveryDate) {
    std::string description;
    for (int i = 0; description.size() < 16500; ++i) description += "Weekly review " + std::to_string(i) + "; ";
    description += "週次";
    const std::string ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:19950102\r\nRRULE:FREQ=WEEKLY\r\n"
                            "SUMMARY:定例\r\nDESCRIPTION:" + description + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::string expected;
    for (QDate d(1995, 1, 2); d.year() <= 2039; d = d.addDays(7))
        expected += std::to_string(d.year()) + "\t" + std::to_string(d.month()) + "\t" + std::to_string(d.day()) +
                    "\n定例\n\n" + description + "\n\n";

    home_.notebookPrefFolder(true);  // where the converter keeps its scratch file
    Globals::gPrefEx[Globals::gPrefEx_IcsKind] = 1;  // a board
    Window2& conv = open("weekly.ics", ics);
    answerICalDlg(pressing(&importer::iCalDlg::PushButton2));
    const std::string saved = target("weekly.qmbs");
    prompts_.answerSave(saved);
    qobject_cast<chrome::SegmentedControl*>(chrome::toolbarOf(&conv)->items().first()->view())->click();
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_LT(fs::file_size(saved), 300000u);

    main().CngBinToText(saved, Window1::MakeListKind(platform::FolderItem(saved)));
    const std::string shown = main().EditField1()->toPlainText().toStdString();
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_TRUE(shown == expected);
    for (const std::string& c : prompts_.cautions()) EXPECT_EQ(c, "タイムゾーンファイルが見つかりませんでした。");
}

// A NUL inside a card body or a board item is one character of the text:
// the main window shows and hands on everything after it, and the
// converter's document, shown again, holds the same text.
TEST_F(RoundTripTest, ANulInsideABodyKeepsTheRestOfTheText) {
    const std::string body("before\0after\nsecond line", 24);
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(
        platform::FolderItem(target("nul.qmcs")),
        {testsupport::CardTextPage{"メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t", "題",
                                   platform::AttributedText(QString::fromUtf8(body.data(), qsizetype(body.size())))},
         testsupport::CardTextPage{"メモ\tリマインダに表示しない\t2021.6.2 / 8:0:0\t", "次", platform::AttributedText()}}));
    ASSERT_TRUE(testsupport::WriteSerialBoard(platform::FolderItem(target("nul.qmbs")),
                                              {{2021, 5, 3, body}, {2021, 5, 4, "next"}}));
    const struct {
        const char* name;
        const char* savedAs;
        std::string text;
    } documents[] = {
        {"nul.qmcs", "back.qmcs",
         "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t\n題\n" + body +
             "\n\nメモ\tリマインダに表示しない\t2021.6.2 / 8:0:0\t\n次\n\n\n"},
        {"nul.qmbs", "back.qmbs", "2021\t5\t3\n" + body + "\n\n2021\t5\t4\nnext\n\n"},
    };
    Window1& w = main();
    for (const auto& d : documents) {
        SCOPED_TRACE(d.name);
        w.Listbox1()->setListIndex(rowNamed(w, d.name));
        EXPECT_EQ(w.EditField1()->toPlainText().toStdString(), d.text);
        w.Listbox1_DoubleClick();
        auto* conv = static_cast<importer::Window2*>(shell::ConverterWindows().back());
        EXPECT_EQ(conv->text(), d.text);

        const std::string saved = target(d.savedAs);
        prompts_.answerSave(saved);
        qobject_cast<chrome::SegmentedControl*>(chrome::toolbarOf(conv)->items().first()->view())->click();
        ASSERT_TRUE(fs::exists(saved));
        w.CngBinToText(saved, Window1::MakeListKind(platform::FolderItem(saved)));
        EXPECT_EQ(w.EditField1()->toPlainText().toStdString(), d.text);
    }
    EXPECT_TRUE(prompts_.cautions().empty());
}

// A card's odd characters on their whole road: the main window hands the
// document's own text to the converter window; there, a no-break space and
// the noncharacter U+FDD0 stay, and each line break (CR, CR LF, U+2028,
// U+2029) becomes the line end of the document it writes.
TEST_F(RoundTripTest, ANoBreakSpaceAndANoncharacterReachTheConvertersDocumentAndLineBreaksItsLineEnds) {
    const std::string header = "メモ\tリマインダに表示しない\t2021.6.1 / 8:0:0\t";
    const std::string body = "no\u00A0break\rCR\r\nCRLF\u2028LS\u2029PS\uFDD0end";
    ASSERT_TRUE(testsupport::WriteSerialCardDoc(
        platform::FolderItem(target("odd.qmcs")),
        {testsupport::CardTextPage{header, "題\u00A0名", platform::AttributedText(QString::fromStdString(body))}}));
    const std::string inConverter = header + "\n題\u00A0名\nno\u00A0break\nCR\nCRLF\nLS\nPS\uFDD0end\n\n";

    Window1& w = main();
    w.Listbox1()->setListIndex(rowNamed(w, "odd.qmcs"));
    ASSERT_EQ(w.ShownText(), header + "\n題\u00A0名\n" + body + "\n\n");
    w.Listbox1_DoubleClick();
    auto* conv = static_cast<importer::Window2*>(shell::ConverterWindows().back());
    EXPECT_EQ(conv->text(), inConverter);

    const std::string saved = target("back.qmcs");
    prompts_.answerSave(saved);
    qobject_cast<chrome::SegmentedControl*>(chrome::toolbarOf(conv)->items().first()->view())->click();
    ASSERT_TRUE(fs::exists(saved));
    w.CngBinToText(saved, Window1::MakeListKind(platform::FolderItem(saved)));
    EXPECT_EQ(w.ShownText(), inConverter);
    EXPECT_TRUE(prompts_.cautions().empty());
}
