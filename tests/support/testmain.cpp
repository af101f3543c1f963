// Test entry point: a QApplication exists for widget tests, and the
// platform never shows a real dialog (the scripted prompts are installed
// by each test that expects one). The home and the user's settings and data
// folders are a temporary folder of the run's own, so that a test that
// makes no home of its own (TempHome) still writes nothing outside it: every
// save keeps its notes in the data folder.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    if (home.isValid()) {
        const std::string root = home.path().toStdString();
        std::filesystem::create_directories(root + "/.config");
        std::filesystem::create_directories(root + "/.local/share");
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
