// "お読み下さい" and the help item hand their documents to the desktop, and
// say so when the desktop has no way to open them: no launcher, or a
// launcher that found no application for the file.
#include "platform/files.h"
#include "platform/prompts.h"
#include "shell/app.h"
#include "shell/menubar.h"
#include "support/temphome.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

enum class Launcher { None, Fails, Opens };

// PATH holds only a folder with the launcher asked for, for one test.
class ScopedLauncher {
public:
    ScopedLauncher(const fs::path& folder, Launcher kind) : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        fs::create_directories(folder);
        if (kind != Launcher::None) {
            const fs::path script = folder / "xdg-open";
            std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << (folder / "args").string()
                                  << "\"\nexit " << (kind == Launcher::Fails ? 3 : 0) << "\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        setenv("PATH", folder.c_str(), 1);
    }
    ~ScopedLauncher() { setenv("PATH", oldPath_.c_str(), 1); }

private:
    std::string oldPath_;
};

// Waits for a launcher the program started to end (the timer only bounds a
// launcher that never does).
void waitForLaunchers() {
    for (QProcess* p : qApp->findChildren<QProcess*>()) {
        if (p->state() == QProcess::NotRunning) continue;
        QEventLoop loop;
        QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

} // namespace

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
                std::ifstream in(bin / "args");
                std::string count, path;
                std::getline(in, count);
                std::getline(in, path);
                EXPECT_EQ(count, "1");
                EXPECT_EQ(path, item.document.string());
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
