#include "extraction.h"

#include "forksource.h"
#include "pictdecoder.h"
#include "resourcemap.h"
#include "stagedfolder.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPictType = "PICT";
// One run writes at most this many pixels, and draws or unpacks at most this
// much: a small fork naming one large picture many times stays small. A run
// within the pixel limit needs at most six units a pixel (the canvas, one
// drawing, four unpacked bytes), so honest pictures stay within the work.
constexpr int64_t kMaxRunPixels = 2 * pict::kMaxPixels;
constexpr int64_t kMaxRunWork = 8 * kMaxRunPixels;

Outcome refuse(ExitCode code, const std::string& message) { return {code, message}; }

std::string label(const rsrcfork::Resource& res) { return "PICT " + std::to_string(res.id) + ": "; }

// Checks every frame before anything is drawn, so a run that would be too
// large is refused before it costs anything.
Outcome checkFrames(const std::vector<rsrcfork::Resource>& pictures) {
    int64_t total = 0;
    for (const rsrcfork::Resource& res : pictures) {
        std::string why;
        std::optional<QdRect> frame = pict::readFrame(res.data, why);
        if (!frame) return refuse(ExitCode::DamagedPicture, label(res) + why);
        total += int64_t(frame->width()) * frame->height();
    }
    if (total > kMaxRunPixels) return refuse(ExitCode::DamagedPicture, "the pictures are too large together");
    return {};
}

Outcome writePictures(const std::vector<rsrcfork::Resource>& pictures, const fs::path& folder) {
    StagedFolder out(folder);
    std::string why;
    if (!out.open(why)) return refuse(ExitCode::WriteFailed, why);
    pict::WorkBudget budget(kMaxRunWork);
    for (const rsrcfork::Resource& res : pictures) {
        pict::Result r = pict::decode(res.data, budget);
        if (!r.image) return refuse(ExitCode::DamagedPicture, label(res) + r.why);
        if (!out.stage(std::to_string(res.id) + ".tiff", *r.image, why)) return refuse(ExitCode::WriteFailed, why);
    }
    out.commit();
    return {};
}

} // namespace

Outcome extractResources(const std::string& file, const std::string& folder, const std::string& type) {
    if (type != kPictType) return refuse(ExitCode::BadArguments, "only PICT resources can be extracted");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return refuse(ExitCode::SourceUnreadable, "no such file: " + file);
    if (!fs::is_directory(folder, ec)) return refuse(ExitCode::WriteFailed, "no such folder: " + folder);

    rsrcfork::Read fork = rsrcfork::readResourceFork(file);
    switch (fork.status) {
    case rsrcfork::Status::None: return refuse(ExitCode::NoFork, "no resource fork: " + file);
    case rsrcfork::Status::Unreadable: return refuse(ExitCode::SourceUnreadable, fork.why);
    case rsrcfork::Status::Damaged: return refuse(ExitCode::DamagedFork, fork.why);
    case rsrcfork::Status::Found: break;
    }
    rsrcfork::ResourceList list = rsrcfork::resourcesOfType(fork.bytes, type);
    if (!list.ok) return refuse(ExitCode::DamagedFork, list.why);
    if (Outcome o = checkFrames(list.resources); o.code != ExitCode::Ok) return o;
    return writePictures(list.resources, fs::path(folder) / type);
}
