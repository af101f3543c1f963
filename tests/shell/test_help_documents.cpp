// "お読み下さい" and the help item hand their documents to the desktop, and
// say so when the desktop has no way to open them: no launcher, or a
// launcher that found no application for the file.
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/menubar.h"
#include "support/fakelauncher.h"
#include "support/temphome.h"

#include <QAction>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

using testsupport::Launcher;
using testsupport::ScopedLauncher;
using testsupport::waitForLaunchers;

TEST(HelpDocuments, TheUserHearsWhenTheDesktopCannotOpenThem) {
    testsupport::TempHome home;
    // The program's own resources, where the bundle keeps them.
    const fs::path contents = fs::path(home.path()) / "App.app" / "Contents";
    fs::create_directories(contents);
    fs::create_directory_symlink(fs::path(QM_RESOURCES_DIR), contents / "Resources");
    platform::setBundleContentsOverride(contents.string());
    shell::MenuBar1::Reset();
    shell::_ApplicationAddMenuHandlers();
    const struct {
        const char* item;
        fs::path document;
    } items[] = {
        {"HelpReadme", contents / "Resources" / "Japanese.lproj" / "お読み下さい.rtf"},
        {"HelpHelp", contents / "Resources" / "help" / "index.html"},
    };
    int n = 0;
    for (const auto& item : items) {
        for (Launcher kind : {Launcher::None, Launcher::Fails, Launcher::Opens}) {
            SCOPED_TRACE(testing::Message() << item.item << " launcher " << int(kind));
            const fs::path bin = fs::path(home.path()) / ("bin" + std::to_string(n++));
            platform::ScopedScriptedPrompts prompts;
            {
                ScopedLauncher launcher(bin, kind);
                shell::MenuBar1::Instance().Child(item.item)->action()->trigger();
                waitForLaunchers();
            }
            const std::string cannot = "「" + item.document.string() + "」を開けませんでした。この書類を開くアプリケーションが見つかりません。";
            EXPECT_EQ(prompts.messageBoxes(),
                      kind == Launcher::Opens ? std::vector<std::string>{} : std::vector<std::string>{cannot});
            if (kind != Launcher::None) {
                // The launcher had the document's path as its one argument.
                EXPECT_EQ(testsupport::launcherArguments(bin),
                          std::make_pair(std::string("1"), item.document.string()));
            }
        }
    }
    // A document missing from the bundle: "File Not Found.", for either item.
    fs::remove(contents / "Resources");
    fs::create_directories(contents / "Resources");
    for (const auto& item : items) {
        platform::ScopedScriptedPrompts prompts;
        shell::MenuBar1::Instance().Child(item.item)->action()->trigger();
        EXPECT_EQ(prompts.messageBoxes(), std::vector<std::string>{"File Not Found."}) << item.item;
    }
    shell::MenuBar1::Reset();
    platform::setBundleContentsOverride("");
}
