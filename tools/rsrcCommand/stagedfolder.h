#pragma once
// Pictures written into a folder all together or not at all: each one goes
// to a hidden temporary name first, and only when every one is written are
// they renamed to their own names. A folder left without commit() gets back
// to how it was: the temporary files go, and so does the folder when this
// object made it.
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

    // Makes the folder when it is missing; false (why set) when it cannot.
    bool open(std::string& why);
    // Writes the picture as a TIFF file that commit() names name.
    bool stage(const std::string& name, const RgbImage& image, std::string& why);
    // Gives every staged file its name.
    bool commit(std::string& why);

private:
    struct Staged {
        std::filesystem::path temporary, final;
    };
    void rollBack();

    std::filesystem::path folder_;
    bool created_ = false;
    bool committed_ = false;
    std::vector<Staged> staged_;
    std::vector<std::filesystem::path> renamed_;
};
