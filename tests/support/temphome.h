#pragma once
// A fresh home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point
// into a temporary folder, and the global state and the application object
// start anew. Everything goes back when the object is destroyed.
#include <QTemporaryDir>
#include <string>

#include "platform/files.h"

namespace testsupport {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string path() const { return dir_.path().toStdString(); }
    platform::FolderItem home() const { return platform::FolderItem(path()); }
    platform::FolderItem preferences() const;
    // Preferences/"Quilmeret初期設定", created on request.
    platform::FolderItem notebookPrefFolder(bool create = true) const;

private:
    QTemporaryDir dir_;
    std::string oldHome_, oldConfig_, oldData_;
    bool hadHome_ = false, hadConfig_ = false, hadData_ = false;
};

// Writes a file, creating its folder; fails the test on error.
void writeTestFile(const platform::FolderItem& f, const std::string& data);

} // namespace testsupport
