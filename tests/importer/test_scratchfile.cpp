// The iCalendar scratch file: readable by the reader while it lives, never
// seen in the preference folder, nothing left by a run that is killed.
#include "importer/scratchfile.h"
#include "support/temphome.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ScratchFile, HoldsTheTextWithoutAFileInThePreferenceFolderEvenWhenTheRunIsKilled) {
    testsupport::TempHome home;
    const platform::FolderItem prefs = home.notebookPrefFolder(true);
    const std::string text = "BEGIN:VCALENDAR\r\nSUMMARY:会議\r\nEND:VCALENDAR\r\n";
    {
        importer::ScratchFile scratch;
        ASSERT_TRUE(scratch.make(text));
        EXPECT_EQ(platform::readFile(scratch.file()).value(), text);
        EXPECT_TRUE(prefs.entries().empty());
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        importer::ScratchFile scratch;
        if (scratch.make(text)) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(prefs.entries().empty());

    // Without the folder there is no scratch file.
    testsupport::TempHome bare;
    importer::ScratchFile none;
    EXPECT_FALSE(none.make(text));
    EXPECT_TRUE(none.file().isNull());
}
