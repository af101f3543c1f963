// The data editor's text imports, driven through the toolbar's open menu of
// the real window with the open panel answered: each kind exported and
// imported back in UTF-8 and Shift JIS, the state an import leaves, the
// pictures a tag folder may name, and every input that cannot be read.
#include "window6_fixture.h"

#include "dataeditor/datakind.h"
#include "foundation/textenco.h"
#include "platformui/qtprompts.h"
#include "support/dataeditorprint.h"
#include "support/encodingcases.h"
#include "support/savedialogkeys.h"

#include <QCryptographicHash>
#include <QFileDialog>
#include <QImage>

#include <sstream>

using namespace w6test;
using dataeditor::Window6;
namespace ts = testsupport;

namespace {

std::string readAll(const platform::FolderItem& f) { return platform::readFile(f).value_or("<none>"); }

std::string pixelsOf(const QImage& img) {
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    const QByteArray bits(reinterpret_cast<const char*>(rgb.constBits()), rgb.sizeInBytes());
    return std::to_string(rgb.width()) + "x" + std::to_string(rgb.height()) + " " +
           QCryptographicHash::hash(bits, QCryptographicHash::Md5).toHex().toStdString();
}

// What a page holds, comparable between windows and loads: each icon by its
// pixels, the wizard by its tree and every question's answers.
std::vector<std::string> contentsOf(const Window6& w, int page) {
    std::vector<std::string> out;
    switch (page) {
    case 1:
        for (const dataeditor::BtagRow& r : w.btagRows())
            out.push_back(dataeditor::IsBtagTextMarker(r.marker) ? r.text + "|text"
                                                                 : r.text + "|" + pixelsOf(w.pPict.at(std::stoul(r.marker))));
        break;
    case 2: out = w.ckidRows(); break;
    case 3:
        for (const dataeditor::WizdRow& r : w.wizdRows()) out.push_back(r.text + " " + r.link + r.mark);
        for (const dataeditor::WizdQuestion& q : w.pItem.items) {
            out.push_back(q.quest + ":");
            for (const dataeditor::WizdAnswer& a : q.answers) out.back() += " " + a.disp + "/" + a.ans;
        }
        break;
    case 4:
        for (const dataeditor::WordRow& r : w.wordRows()) out.push_back(r.item + "\t" + r.tag);
        break;
    }
    return out;
}

QImage filled(QRgb colour) {
    QImage img(ts::kIconWidth, ts::kIconHeight, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

const char* const kFolderNotOpened = "Folder not Opened. = ";
const char* const kFileNotOpened = "File not Opened. = ";

class ScopedReadFailures {
public:
    explicit ScopedReadFailures(std::vector<platform::FolderItem> files) {
        platform::setReadFailureHook([files = std::move(files)](const std::filesystem::path& q) {
            return std::any_of(files.begin(), files.end(), [&](const platform::FolderItem& f) { return f.path() == q; });
        });
    }
    ~ScopedReadFailures() { platform::setReadFailureHook(nullptr); }
};

class Window6TextImportTest : public Window6Test {
protected:
    // Chooses the open-menu row; the panel is answered with item and the
    // encoding row (nothing: cancelled), and its answer arrives.
    void import(Window6& w, int tag, std::optional<platform::FileChoice> answer) {
        prompts_.answerFile(std::move(answer));
        chooseRow(w, tag);
        QApplication::processEvents();
        EXPECT_TRUE(prompts_.answers.empty());
    }
    static void putPicture(const platform::FolderItem& f, const QImage& img) {
        std::filesystem::create_directories(f.parent().path());
        ASSERT_TRUE(img.save(QString::fromStdString(f.nativePath()), "PNG"));
    }
};

const std::vector<std::string> kUserItems = {"利用者A", "利用者B", "利用者C"};

} // namespace

TEST_F(Window6TextImportTest, EachKindExportedAsTextComesBackInUtf8AndShiftJisThroughEitherMenu) {
    installBoth();
    std::filesystem::create_directories(home_.home().child("picked").path());
    struct Case {
        int page;
        int openTag;
        std::string data;
        std::string exported;  // a text file, or the tags' folder
        std::string title;
        int pullDown, menuForm;  // the rows that import it
    } cases[] = {
        {1, 611,
         ts::BtagFile({{"赤い札", {}}, {"", ts::FramedIcon(0xFF0000, 0)}, {"ｶﾅ札", {}}, {"", ts::FramedIcon(0x0000FF, 0xFFFF00)}}),
         "tags.old", "tags", 616, 659},
        {2, 612, ts::CkidFile({"項目一", "ｶﾅの項目", "三番目"}), "ckid.txt", "ckid", 617, 660},
        {3, 613,
         ts::WizdFile({{"天気は？", {{"晴れ", "傘不要"}, {"雨", "傘"}}}, {"空の質問", {}}, {"食事", {{"和", "米"}}}}),
         "2021.10", "2021.10", 618, 661},
        {4, 614, ts::WordFile({{"語一", "タグ一"}, {"語二", ""}, {"ｶﾅ語", "ｶﾅ"}}), "words.txt", "words", 619, 662},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        closeWindow();
        Window6& w = openPicked(c.openTag, "data", c.data);
        const std::vector<std::string> original = contentsOf(w, c.page);
        ASSERT_GE(original.size(), 3u);
        const platform::FolderItem out = picked(c.exported);
        prompts_.answerFile(platform::FileChoice{out.nativePath(), 0});
        click(w, 604);
        const platform::FolderItem text = c.page == 1 ? out.child("btag.txt") : out;
        const std::string utf8 = readAll(text);
        ASSERT_FALSE(utf8.empty());

        for (const auto& [row, tag] : {std::pair{0, c.pullDown}, std::pair{2, c.menuForm}}) {
            SCOPED_TRACE(tag);
            if (row == 2) {
                const std::string sjis = TextEnco::gEncText(utf8, "UTF-8", "Shift-JIS");
                ASSERT_NE(sjis, utf8);
                ts::writeTestFile(text, sjis);
            }
            // A current file that "保存" would overwrite, on the item-list page.
            chooseRow(w, 637);
            ASSERT_EQ(w.pFI, userFolder().child("ckid"));
            ASSERT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
            import(w, tag, platform::FileChoice{out.nativePath(), row});
            EXPECT_EQ(w.page(), c.page);
            EXPECT_EQ(contentsOf(w, c.page), original);
            EXPECT_EQ(w.Title(), c.title);
            EXPECT_TRUE(w.pFI.isNull());
            EXPECT_EQ(shownStates(w), std::vector<bool>({false, true, true, true}));
            EXPECT_FALSE(w.pChanged);
            if (c.page != 2) EXPECT_EQ(items(w), kUserItems);  // another page's list is not touched
        }
        // Exported again, the texts are UTF-8 as before.
        const platform::FolderItem again = picked("again " + c.exported);
        prompts_.answerFile(platform::FileChoice{again.nativePath(), 0});
        click(w, 604);
        EXPECT_EQ(readAll(c.page == 1 ? again.child("btag.txt") : again), utf8);
    }
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

TEST_F(Window6TextImportTest, AnImportAfterDroppedEditsIsUnchangedAndSaveStaysOffThroughLaterEdits) {
    installBoth();
    const platform::FolderItem text = picked("words.txt");
    ts::writeTestFile(text, "語A\tタグA\n\n語B\n");
    Window6& w = open();
    chooseRow(w, 637);
    edit(w.Listbox2(), 0, 0, "変更");
    ASSERT_TRUE(w.pChanged);
    prompts_.answerDialog(DialogResult::Alternate);  // "保存しない"
    import(w, 662, platform::FileChoice{text.nativePath(), 0});
    EXPECT_EQ(w.page(), 4);
    EXPECT_EQ(words(w), Words({{"語A", "タグA"}, {"", ""}, {"語B", ""}}));
    EXPECT_FALSE(w.pChanged);
    EXPECT_FALSE(w.isWindowModified());
    edit(w.Listbox4(), 0, 1, "新タグ");
    EXPECT_TRUE(w.pChanged);
    EXPECT_EQ(shownStates(w), std::vector<bool>({false, true, true, true}));
    EXPECT_EQ(readAll(userFolder().child("ckid")), ts::CkidFile(kUserItems));
}

TEST_F(Window6TextImportTest, ATagFolderAddsOnlyReadablePicturesOfItsOwn) {
    const platform::FolderItem folder = picked("tags");
    const platform::FolderItem outside = picked("outside.png");
    putPicture(folder.child("0.png"), filled(qRgb(0, 0, 255)));
    putPicture(folder.child("sub").child("0.png"), filled(qRgb(0, 255, 0)));
    putPicture(outside, filled(qRgb(255, 0, 0)));
    ts::writeTestFile(folder.child("bad.png"), "no picture at all");
    ts::writeTestFile(folder.child("btag.txt"), "A\ttext\n"
                                                "\t../outside.png\n"
                                                "\t" + outside.nativePath() + "\n"
                                                "\tsub/0.png\n"
                                                "\tsub\n"
                                                "\t..\n"
                                                "\t.\n"
                                                "\tbad.png\n"
                                                "\tmissing.png\n"
                                                "\t0.png\n"
                                                "B\tTEXT\n");
    Window6& w = open();
    import(w, 616, platform::FileChoice{folder.nativePath(), 0});
    EXPECT_EQ(w.page(), 1);
    EXPECT_EQ(w.btagRows(), (std::vector<dataeditor::BtagRow>{{"A", "text"}, {"", "0"}, {"B", "text"}}));
    ASSERT_EQ(w.pPict.size(), 1u);
    EXPECT_EQ(pixelsOf(w.pPict[0]), pixelsOf(filled(qRgb(0, 0, 255))));
    EXPECT_EQ(w.Title(), "tags");
    EXPECT_TRUE(prompts_.messageBoxes().empty());
    // Names outside the folder or of no plain file, and the picture file
    // that is no picture, are told; a missing name is skipped without a word.
    ASSERT_EQ(shownCount(Kind::Dialog), 1u);
    EXPECT_EQ(prompts_.shown.back().text, "「tags」のアイコンを読み込めませんでした。");
    EXPECT_EQ(prompts_.shown.back().explanation,
              "フォルダ内のファイルを指していないため、btag.txtの2行目、3行目、4行目、5行目、6行目ほか1行のアイコンは取り込みませんでした。\n"
              "画像として読み込めないため、btag.txtの8行目のアイコンは取り込みませんでした。");
}

TEST_F(Window6TextImportTest, WhatCannotBeReadIsReportedAndChangesNothing) {
    installBoth();
    const platform::FolderItem noTags = picked("no tags");
    ts::writeTestFile(noTags.child("0.png"), "");
    const platform::FolderItem unreadableTags = picked("tags");
    ts::writeTestFile(unreadableTags.child("btag.txt"), "A\ttext\n");
    const platform::FolderItem plain = picked("plain");
    ts::writeTestFile(plain, "A\ttext\n");
    const platform::FolderItem unreadableText = picked("list.txt");
    ts::writeTestFile(unreadableText, "項目\n");
    ScopedReadFailures failures({unreadableTags.child("btag.txt"), unreadableText});
    const std::string missing = picked("missing").nativePath();
    struct Case {
        int tag;
        std::optional<platform::FileChoice> answer;
        std::string message;  // in the message box; empty: none
        std::string caution = {};      // over the window, with its cause; empty: none
        std::string cause = {};
    } cases[] = {
        {616, std::nullopt, ""},
        {619, std::nullopt, ""},
        {616, platform::FileChoice{missing, 0}, kFolderNotOpened + missing},
        {659, platform::FileChoice{plain.nativePath(), 0}, kFolderNotOpened + plain.nativePath()},
        {659, platform::FileChoice{"relative", 0}, std::string(kFolderNotOpened) + "relative"},
        {616, platform::FileChoice{noTags.nativePath(), 0}, ""},
        // A text there that does not read: told in the user's words.
        {616, platform::FileChoice{unreadableTags.nativePath(), 2}, "", "「btag.txt」を読み込めませんでした。",
         "ディスクの読み書きでエラーが起きました。"},
        {617, platform::FileChoice{missing, 0}, kFileNotOpened + missing},
        {661, platform::FileChoice{"relative.txt", 0}, std::string(kFileNotOpened) + "relative.txt"},
        {618, platform::FileChoice{unreadableText.nativePath(), 0}, "", "「list.txt」を読み込めませんでした。",
         "ディスクの読み書きでエラーが起きました。"},
        {662, platform::FileChoice{unreadableTags.nativePath(), 0}, "", "「tags」を読み込めませんでした。",
         "ファイルではなくフォルダです。"},
    };
    Window6& w = open();
    chooseRow(w, 639);  // the user's word list, then the item list over it
    chooseRow(w, 637);
    const Words userWords = words(w);
    ASSERT_FALSE(userWords.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer->path : "cancelled");
        prompts_.shown.clear();
        import(w, c.tag, c.answer);
        EXPECT_EQ(prompts_.messageBoxes(), c.message.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.message});
        EXPECT_EQ(dialogTexts(), c.caution.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.caution});
        if (!c.caution.empty()) EXPECT_EQ(prompts_.shown.back().explanation, c.cause);
        EXPECT_EQ(w.page(), 2);
        EXPECT_EQ(w.Title(), "ckid");
        EXPECT_EQ(w.pFI, userFolder().child("ckid"));
        EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
        EXPECT_EQ(items(w), kUserItems);
        EXPECT_EQ(words(w), userWords);
        EXPECT_TRUE(w.btagRows().empty());
        EXPECT_TRUE(w.pItem.items.empty());
    }
}

TEST_F(Window6Test, TheTextImportPanelOffersTextFilesOnly) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    Window6& w = open();
    for (int tag : {617, 660}) {
        SCOPED_TRACE(tag);
        chooseRow(w, tag);
        QApplication::processEvents();
        auto* panel = w.findChild<QFileDialog*>("AccessoryPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->nameFilters(), QStringList{"*.txt"});
        panel->reject();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    platform::setPrompts(&prompts_);
}

// Texts a data file holds with a TAB or a line end (older versions of the
// program and the notebook application wrote them) go out as the cells take
// them, a space where the text form would break there, so each kind reads
// back with as many rows, questions and answers as it had; the export names
// the rows it changed, and the list keeps its texts.
TEST_F(Window6TextImportTest, TabsAndLineEndsInADataFileGoOutAsSpacesAndComeBackRowForRow) {
    std::filesystem::create_directories(home_.home().child("picked").path());
    const struct {
        int page, openTag, importTag;
        std::string data;
        const char* exported;
        std::vector<std::string> back;  // contentsOf after the import
        const char* changed;            // the rows the message names
    } cases[] = {
        {1, 611, 616, ts::BtagFile({{"tab\tinside", {}}, {"line\nend", {}}, {"plain", {}}}), "tags",
         {"tab inside|text", "line end|text", "plain|text"}, "1行目、2行目"},
        {2, 612, 617, ts::CkidFile({"plain", "line\nend", "tab\tkept", "crlf\r\nx"}), "ckid.txt",
         {"plain", "line end", "tab\tkept", "crlf x"}, "2行目、4行目"},
        {3, 613, 618,
         ts::WizdFile({{"Q0", {}}, {"Q1 first\nsecond", {{"c1", "body one\nbody two"}, {"c\t2", "b2"}}}, {"Q2", {{"c", "b"}}}}),
         "wizd.txt",
         {"Q0 0c", "Q1 first second 1c", "Q2 2c", "Q0:", "Q1 first second: c1/body one body two c\t2/b2", "Q2: c/b"},
         "2問目"},
        {4, 614, 619, ts::WordFile({{"ok", "fine"}, {"line\nend", "tag\ron"}, {"", ""}}), "word.txt",
         {"ok\tfine", "line end\ttag on", "\t"}, "2行目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        closeWindow();
        Window6& w = openPicked(c.openTag, "data", c.data);
        const std::vector<std::string> held = contentsOf(w, c.page);
        const platform::FolderItem out = picked(c.exported);
        prompts_.shown.clear();
        prompts_.answerFile(platform::FileChoice{out.nativePath(), 0});
        click(w, Window6::kTagSaveAsText);
        ASSERT_EQ(dialogTexts(), std::vector<std::string>{"「" + std::string(c.exported) + "」には、タブや改行を空白にして書き出しました。"});
        EXPECT_EQ(prompts_.shown.back().explanation,
                  std::string(c.changed) +
                      "の文字列のタブや改行は、テキスト形式の区切りになるため空白に置き換えました。編集中の内容はそのままです。");
        EXPECT_EQ(contentsOf(w, c.page), held);

        import(w, c.importTag, platform::FileChoice{out.nativePath(), 0});
        EXPECT_EQ(w.page(), c.page);
        EXPECT_EQ(contentsOf(w, c.page), c.back);

        // Nothing left to change: the next export says nothing.
        prompts_.shown.clear();
        prompts_.answerFile(platform::FileChoice{picked("again").nativePath(), 0});
        click(w, Window6::kTagSaveAsText);
        EXPECT_TRUE(dialogTexts().empty());
        std::filesystem::remove_all(picked("again").path());
    }
}

// Each text read through each row of the panel, imported as a word list: its
// own row, or one that reads it the same, imports it at once; any other is
// told with the encoding the text looks like, and the answer decides:
// imported in that one, in the row's, or not at all (the window as it was).
TEST_F(Window6TextImportTest, ATextReadThroughARowItsBytesDoNotFitIsToldBeforeItFillsTheList) {
    using Answer = platform::DialogResult;
    const std::string text = "会議室\t場所\n東京本社\t場所\n山田さん\t人\n";
    const Words rows = {{"会議室", "場所"}, {"東京本社", "場所"}, {"山田さん", "人"}};
    installBoth();
    Window6& w = open();
    int n = 0;
    for (const testsupport::EncodingCase& c : testsupport::EncodingCases(text)) {
        for (const Answer answer : {Answer::Action, Answer::Alternate, Answer::Cancel}) {
            if (!c.told && answer != Answer::Action) continue;
            SCOPED_TRACE(c.label + " answered " + std::to_string(int(answer)));
            chooseRow(w, 637);  // the user's item list, which a cancelled import leaves shown
            const platform::FolderItem file = picked("words" + std::to_string(n++) + ".txt");
            ts::writeTestFile(file, c.bytes);
            prompts_.shown.clear();
            prompts_.answerFile(platform::FileChoice{file.nativePath(), c.row});
            if (c.told) prompts_.answerDialog(answer);
            chooseRow(w, 619);
            QApplication::processEvents();
            EXPECT_TRUE(prompts_.answers.empty());
            EXPECT_EQ(dialogTexts(), c.told ? std::vector<std::string>{testsupport::EncodingQuestion(c)}
                                            : std::vector<std::string>{});
            if (c.told) EXPECT_EQ(prompts_.shown.back().parent, &w);
            if (answer == Answer::Cancel) {
                EXPECT_EQ(w.page(), 2);
                EXPECT_EQ(w.Title(), "ckid");
                EXPECT_EQ(items(w), kUserItems);
                continue;
            }
            EXPECT_EQ(w.page(), 4);
            EXPECT_EQ(w.Title(), "words" + std::to_string(n - 1));
            if (answer == Answer::Alternate) EXPECT_NE(words(w), rows);
            else if (c.label.starts_with("ASCII"))
                EXPECT_EQ(words(w), (Words{{"plain ASCII text, line one", ""}, {"line two: 1 + 2 = 3 ~ \\ end", ""}}));
            else if (!c.label.starts_with("damaged"))
                EXPECT_EQ(words(w), rows);
        }
    }
    EXPECT_TRUE(prompts_.messageBoxes().empty());
}

// The same as a user meets it: the row picked in the panel's pop-up, the
// file named, Return; the question, where one comes, answered with Return.
// The list holds the text as written.
TEST_F(Window6TextImportTest, ReturnImportsEachTextAsWrittenThroughEveryRow) {
    platform::QtPrompts qt;
    platform::setPrompts(&qt);
    Window6& w = open();
    ASSERT_TRUE(ts::showActive(&w));
    int n = 0;
    for (const ts::ReturnCase& c : ts::ReturnCases("会議室の予定です。\n")) {
        SCOPED_TRACE(c.label);
        const platform::FolderItem file = picked("words" + std::to_string(n++) + ".txt");
        ts::writeTestFile(file, c.bytes);
        chooseRow(w, 619);
        const ts::OpenPanelKeys met = ts::openThroughPanelByKeys(&w, c.row, QString::fromStdString(file.nativePath()));
        ASSERT_TRUE(met.panelShown);
        EXPECT_EQ(!met.question.isEmpty(), c.asked) << met.question.toStdString();
        if (c.asked) {
            const std::string byDefault = c.byDefault == "Shift-JIS" ? "Shift JIS" : c.byDefault;
            EXPECT_EQ(met.defaultButton.toStdString(), byDefault + "で開く");
        }
        EXPECT_EQ(w.Title(), "words" + std::to_string(n - 1));
        Words written;
        std::istringstream lines(c.opened);
        for (std::string line; std::getline(lines, line);) written.push_back({line, ""});
        EXPECT_EQ(words(w), written);
    }
    platform::setPrompts(&prompts_);
}

// A text import saved under another name is that data file from then on:
// the title names it and "保存" writes it. A factory copy saved under
// another name stays the factory copy: nothing to save over.
TEST_F(Window6TextImportTest, AnImportSavedUnderAnotherNameIsTheFileItWasSavedAs) {
    installBoth();
    const platform::FolderItem text = picked("words.txt");
    ts::writeTestFile(text, "語A\tタグA\n語B\n");
    Window6& w = open();
    import(w, 619, platform::FileChoice{text.nativePath(), 0});
    ASSERT_EQ(w.Title(), "words");
    const platform::FolderItem saved = picked("word");
    prompts_.answerFile(platform::FileChoice{saved.nativePath(), 0});
    click(w, 603);
    EXPECT_EQ(w.Title(), "word");
    EXPECT_EQ(w.pFI, saved);
    EXPECT_EQ(shownStates(w), std::vector<bool>({false, true, true, true}));
    edit(w.Listbox4(), 1, 1, "タグB");
    EXPECT_EQ(shownStates(w), std::vector<bool>({true, true, true, true}));
    click(w, 602);
    EXPECT_EQ(readAll(saved), ts::WordFile({{"語A", "タグA"}, {"語B", "タグB"}}));
    // Saved under yet another name, the window stays with the first.
    const platform::FolderItem copy = picked("word copy");
    prompts_.answerFile(platform::FileChoice{copy.nativePath(), 0});
    click(w, 603);
    EXPECT_EQ(w.Title(), "word");
    EXPECT_EQ(w.pFI, saved);
    EXPECT_EQ(readAll(copy), readAll(saved));

    chooseRow(w, 674);  // the application's word list
    prompts_.answerFile(platform::FileChoice{picked("from factory").nativePath(), 0});
    click(w, 603);
    EXPECT_EQ(w.Title(), "word");
    EXPECT_TRUE(w.pFI.isNull());
    EXPECT_EQ(shownCount(Kind::SaveFile), 3u);
    EXPECT_EQ(shownCount(Kind::Dialog) + shownCount(Kind::MessageBox), 0u);
}

// "Finderで表示" with no file manager to start says so, naming the folder.
TEST_F(Window6Test, ShowInFinderSaysSoWhenNoFileManagerStarts) {
    const platform::FolderItem folder = supportFolder().child("Quilmeret Data Folder");
    std::filesystem::create_directories(folder.path());
    dataeditor::Window6::setFolderOpener([](const std::string&) { return false; });
    Window6& w = open();
    click(w, 605);
    ASSERT_EQ(dialogTexts(), std::vector<std::string>{"フォルダ「Quilmeret Data Folder」を表示できませんでした。"});
    EXPECT_EQ(prompts_.shown.back().explanation,
              "フォルダを表示するファイルマネージャを起動できませんでした。\nフォルダの場所：" + folder.nativePath());
    EXPECT_EQ(prompts_.shown.back().parent, &w);
}

// A tag folder's "btag.txt" is read as the text imports read theirs: in
// Shift JIS under the UTF-8 row, it is told and read as it looks.
TEST_F(Window6TextImportTest, ATagFoldersTextInAnotherEncodingIsToldAndReadAsItLooks) {
    const platform::FolderItem folder = picked("tags");
    ts::writeTestFile(folder.child("btag.txt"), TextEnco::gEncText("重要な会議\ttext\n東京本社の予定\ttext\n", "UTF-8", "Shift-JIS"));
    Window6& w = open();
    prompts_.answerFile(platform::FileChoice{folder.nativePath(), 0});
    prompts_.answerDialog(DialogResult::Action);
    chooseRow(w, 616);
    QApplication::processEvents();
    EXPECT_EQ(dialogTexts(), std::vector<std::string>{"このテキストは「日本語（Shift JIS）」で書かれているようです。"});
    EXPECT_EQ(w.btagRows(), (std::vector<dataeditor::BtagRow>{{"重要な会議", "text"}, {"東京本社の予定", "text"}}));
}
