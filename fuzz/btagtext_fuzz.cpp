// The board-tag text folder as the window's folder import reads it: a folder
// holding "btag.txt" from the input and two small pictures, "a.png" and
// "b.png", which its lines may name (as may any other name: the text file
// itself, a missing file, a path out of the folder). A folder that loads
// must export and load again to the same rows and pictures.
//
// A first byte below 5 picks the open panel's encoding row and is not part
// of the file; any other input is the whole file, read as UTF-8.
#include "fuzztarget.h"

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "chrome/openpanel.h"
#include "dataeditor/btagtextfolder.h"

namespace {

using namespace dataeditor;
namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

QImage picture(int width, int height, QRgb colour) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    return img;
}

// The folder with its two pictures, made once; btag.txt is replaced by each
// input.
const fs::path& sourceFolder() {
    static const fs::path folder = [] {
        const fs::path f = fs::path(fuzzing::scratchDir()) / "tags";
        fs::create_directories(f);
        check(picture(kBtagIconWidth, kBtagIconHeight, qRgb(255, 0, 0)).save(QString::fromStdString((f / "a.png").string())));
        check(picture(3, 2, qRgb(0, 0, 255)).save(QString::fromStdString((f / "b.png").string())));
        return f;
    }();
    return folder;
}

// Compared where the export keeps them exactly: opaque pictures.
bool samePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    if (a.hasAlphaChannel() || b.hasAlphaChannel()) return true;
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    std::string_view text = fuzzing::bytes(data, size);
    int64_t row = 0;
    if (size > 0 && data[0] < 5) {
        row = data[0];
        text.remove_prefix(1);
    }
    const fs::path& folder = sourceFolder();
    fuzzing::writeScratch("tags/btag.txt", text);

    BtagModel model;
    const BtagFolderLoad status = LoadBtagTextFolder(platform::FolderItem(folder), chrome::EncodingOfRow(row), model);
    check(status == BtagFolderLoad::Loaded);
    for (const BtagRow& r : model.rows)
        check(IsBtagTextMarker(r.marker) || BtagPictureIndex(r.marker, model.pictures.size()) >= 0);

    // A first text that starts with a byte-order mark loses it on the way
    // back, as the leading mark of every text file does.
    if (!model.rows.empty() && model.rows.front().text.starts_with("\xEF\xBB\xBF")) return 0;

    // Exported into a folder of its own, emptied first so that no picture of
    // an earlier input is named by this one's rows.
    const fs::path out = fs::path(fuzzing::scratchDir()) / "exported";
    fs::remove_all(out);
    check(WriteBtagTextFolder(platform::FolderItem(out), model).ok());
    BtagModel again;
    check(LoadBtagTextFolder(platform::FolderItem(out), "UTF-8", again) == BtagFolderLoad::Loaded);
    check(again.rows.size() == model.rows.size());
    for (size_t i = 0; i < model.rows.size(); ++i) {
        const BtagRow& a = model.rows[i];
        const BtagRow& b = again.rows[i];
        check(a.text == b.text && IsBtagTextMarker(a.marker) == IsBtagTextMarker(b.marker));
        if (IsBtagTextMarker(a.marker)) continue;
        const QImage& pa = model.pictures[static_cast<size_t>(BtagPictureIndex(a.marker, model.pictures.size()))];
        const QImage& pb = again.pictures[static_cast<size_t>(BtagPictureIndex(b.marker, again.pictures.size()))];
        check(samePicture(pa, pb));
    }
    return 0;
}
