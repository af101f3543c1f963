// The data editor on the sample notebook: the application's copies, the
// installed copies (the item list in the old form) and a picked file, edited,
// saved and found again.
#include "window6_fixture.h"

#include "../../tools/make-sample-notebook/samplenotebook.h"

using namespace w6test;
using dataeditor::Window6;

TEST_F(Window6Test, TheSampleNotebooksDataFilesOpenEditSaveAndReopen) {
    ASSERT_TRUE(samplenotebook::WriteSampleNotebook(home_.path()).ok);
    Globals::gPrefS[Globals::gPrefS_DataFolder] = samplenotebook::kDataFolderName;
    const platform::FolderItem installedCkid = userFolder().child("ckid");

    Window6& w = open();
    chooseRow(w, 632);  // the application's item list
    EXPECT_EQ(items(w).size(), 8u);
    EXPECT_EQ(items(w)[0], "会議");
    chooseRow(w, 674);  // the application's word list
    EXPECT_EQ(words(w).size(), 6u);
    EXPECT_EQ(words(w)[2], std::make_pair(std::string("山田さん"), std::string("人")));
    chooseRow(w, 637);  // the installed item list, old form
    ASSERT_EQ(items(w).size(), 9u);
    EXPECT_EQ(items(w)[8], "ジム");
    edit(w.Listbox2(), 8, 0, "ジム通い");
    click(w, 602);
    chooseRow(w, 639);  // the installed word list
    EXPECT_EQ(words(w).back(), std::make_pair(std::string("大阪支店"), std::string("場所")));
    prompts_.answerFile(platform::FileChoice{installedCkid.nativePath(), 0});
    chooseRow(w, 612);  // the installed item list picked as a file
    EXPECT_EQ(w.Title(), "ckid");
    EXPECT_EQ(items(w)[8], "ジム通い");
    click(w, 605);
    EXPECT_EQ(shownFolders_, std::vector<std::string>({userFolder().nativePath()}));
    EXPECT_TRUE(prompts_.shown.size() == 1 && prompts_.shown[0].kind == Kind::OpenFile);
    // Saved in the current form.
    EXPECT_EQ(testsupport::CkidFile(items(w)), *platform::readFile(installedCkid));
}
