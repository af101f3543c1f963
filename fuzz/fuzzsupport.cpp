/*
 * Sets up, once per process, what every fuzz target needs: ensureApp makes a scratch folder,
 * points HOME and the XDG folders into it, selects the offscreen platform and creates a
 * QApplication. scratchDir and writeScratch call ensureApp first, so they work in any order.
 */
#include "fuzztarget.h"
#include "scratch.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzzing {

namespace {

// Empty until the first ensureApp; being non-empty marks the set-up as done.
std::string g_scratch;

} // namespace

void ensureApp() {
    if (!g_scratch.empty()) return;
    g_scratch = makeScratchFolder("qm-fuzz");
    for (const char* sub : {"home", "home/.config", "home/.local/share"})
        std::filesystem::create_directories(std::filesystem::path(g_scratch) / sub);
    // Set before the QApplication is made, so Qt reads these folders and platform.
    setenv("HOME", (g_scratch + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_scratch + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_scratch + "/home/.local/share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
    (void)app;
}

const std::string& scratchDir() {
    ensureApp();
    return g_scratch;
}

std::string writeScratch(const std::string& name, std::string_view bytes) {
    const std::string path = scratchDir() + "/" + name;
    writeFileOrAbort(path, bytes);
    return path;
}

} // namespace fuzzing
