/*
 * Gives a test its own home. The constructor saves HOME, XDG_CONFIG_HOME and XDG_DATA_HOME, points
 * them into the temporary folder, and resets the global state and the application object. The
 * destructor puts the variables back and resets both again. writeTestFile writes a file for a test
 * and fails the test when the write goes wrong.
 */
#include "support/temphome.h"

#include "foundation/globals.h"
#include "shell/app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace testsupport {

namespace {
// Records whether the variable was set at all, so that restore unsets a variable that was unset
// instead of setting it to an empty value.
void save(const char* var, std::string& value, bool& had) {
    const char* v = std::getenv(var);
    had = v != nullptr;
    if (v) value = v;
}
void restore(const char* var, const std::string& value, bool had) {
    if (had) setenv(var, value.c_str(), 1);
    else unsetenv(var);
}
} // namespace

TempHome::TempHome() {
    save("HOME", oldHome_, hadHome_);
    save("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    save("XDG_DATA_HOME", oldData_, hadData_);
    std::string root = path();
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    std::filesystem::create_directories(root + "/.config");
    std::filesystem::create_directories(root + "/.local/share");
    // Both resets come only after the three variables point into the temporary folder.
    Globals::Reset();
    shell::ResetApp();
}

TempHome::~TempHome() {
    restore("HOME", oldHome_, hadHome_);
    restore("XDG_CONFIG_HOME", oldConfig_, hadConfig_);
    restore("XDG_DATA_HOME", oldData_, hadData_);
    Globals::Reset();
    shell::ResetApp();
}

platform::FolderItem TempHome::preferences() const { return platform::SpecialFolder::Preferences(); }

platform::FolderItem TempHome::notebookPrefFolder(bool create) const {
    platform::FolderItem f = preferences().child(shell::kPrefFolderName);
    // With create false the folder is only named, and it may not exist.
    if (create) std::filesystem::create_directories(f.path());
    return f;
}

void writeTestFile(const platform::FolderItem& f, const std::string& data) {
    std::filesystem::create_directories(f.path().parent_path());
    std::ofstream out(f.path(), std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << f.nativePath();
}

} // namespace testsupport
