#include "stagedfolder.h"

#include "tiffwriter.h"

namespace fs = std::filesystem;

StagedFolder::~StagedFolder() {
    if (!committed_) rollBack();
}

bool StagedFolder::open(std::string& why) {
    std::error_code ec;
    if (fs::is_directory(folder_, ec)) return true;
    created_ = fs::create_directory(folder_, ec);
    if (!created_) why = "cannot make the folder " + folder_.string();
    return created_;
}

bool StagedFolder::stage(const std::string& name, const RgbImage& image, std::string& why) {
    Staged s{folder_ / ("." + name + ".part"), folder_ / name};
    staged_.push_back(s);
    return tiff::write(s.temporary.string(), image, why);
}

bool StagedFolder::commit(std::string& why) {
    for (const Staged& s : staged_) {
        std::error_code ec;
        fs::rename(s.temporary, s.final, ec);
        if (ec) {
            why = "cannot name " + s.final.string();
            return false;
        }
        renamed_.push_back(s.final);
    }
    committed_ = true;
    return true;
}

void StagedFolder::rollBack() {
    std::error_code ec;
    for (const Staged& s : staged_) fs::remove(s.temporary, ec);
    for (const fs::path& p : renamed_) fs::remove(p, ec);
    if (created_) fs::remove(folder_, ec);  // only while empty
}
