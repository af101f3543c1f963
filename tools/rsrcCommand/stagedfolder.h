#pragma once
// Pictures written into a new folder all together or not at all. The folder
// must not exist yet: it is made here, and every file in it is created new,
// relative to the folder that was made (never through a symbolic link, never
// over a file that is there already). A folder left without commit() goes
// again: the files this object made, then the folder. Nothing else is
// touched, so a link or a file planted in the folder's place stays as it is.
#include "rgbimage.h"

#include <filesystem>
#include <string>
#include <vector>

class StagedFolder {
public:
    explicit StagedFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // Makes the folder; false (why set) when it exists already, in any form,
    // or cannot be made.
    bool open(std::string& why);
    // Writes the picture as the new TIFF file name in the folder; false (why
    // set) when a file of that name exists or the write fails.
    bool stage(const std::string& name, const RgbImage& image, std::string& why);
    // Keeps every staged file.
    void commit() { committed_ = true; }

private:
    void rollBack();

    std::filesystem::path folder_;
    int dir_ = -1;  // the folder made, open
    bool committed_ = false;
    std::vector<std::string> made_;
};
