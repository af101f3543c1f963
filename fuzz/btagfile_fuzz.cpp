// The data editor's board-tag file, loaded as the window loads it: the
// reader on the file with the icons of earlier loads in the model, then the
// rows the tag page is filled from. A file that loads must write back and
// load again to the same rows and icons. The input's first byte is the
// harness's (datapieces.h): only its bit 2 counts here.
#include "fuzztarget.h"
#include "datapieces.h"

#include <QImage>
#include <QImageWriter>

#include <filesystem>
#include <string>
#include <vector>

#include "dataeditor/btagfile.h"

namespace {

using namespace dataeditor;

using fuzzing::check;

platform::FolderItem writeTarget() { return fuzzing::writtenDataFile(); }

constexpr size_t kRoundTripIcons = 32;

// An icon's pixels as the writer stores them: the top-left 46 x 16 without
// alpha, white outside the picture.
std::vector<QRgb> iconOf(const BtagModel& model, const BtagRow& row) {
    std::vector<QRgb> px(kBtagIconWidth * kBtagIconHeight, 0xFFFFFFu);
    const int64_t at = BtagPictureIndex(row.marker, model.pictures.size());
    if (at < 0) return px;
    const QImage img = model.pictures[static_cast<size_t>(at)].convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(kBtagIconHeight, img.height()); ++y)
        for (int x = 0; x < std::min(kBtagIconWidth, img.width()); ++x)
            px[static_cast<size_t>(y * kBtagIconWidth + x)] = img.pixel(x, y) & 0xFFFFFFu;
    return px;
}

// Icons of earlier loads stay in the window's pictures: each model starts
// with one, so the load's pictures are numbered after it.
BtagModel modelWithEarlierIcon() {
    BtagModel model;
    QImage earlier(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32);
    earlier.fill(qRgb(0x12, 0x34, 0x56));
    model.pictures.push_back(earlier);
    return model;
}

// An old-form file takes its icons from the resources the helper tool
// extracts; here the "extraction" is a staged folder with picture 129, so
// both a found and a missing icon are met without running the tool.
platform::FolderItem stagedExtraction(const platform::FolderItem&, const std::string& type) {
    const platform::FolderItem folder(fuzzing::scratchDir() + "/extracted");
    const std::string pict = folder.child(type).nativePath();
    std::filesystem::create_directories(pict);
    QImage icon(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32);
    icon.fill(Qt::white);
    for (int x = 0; x < kBtagIconWidth; ++x) icon.setPixel(x, x % kBtagIconHeight, qRgb(200, 0, 0));
    // TIFF as the tool writes it where Qt has that format; any picture the
    // load can read serves as well.
    static const char* format = QImageWriter::supportedImageFormats().contains("tiff") ? "tiff" : "png";
    check(icon.save(QString::fromStdString(pict + "/129.tiff"), format));
    return folder;
}

void btag(const platform::FolderItem& file) {
    BtagModel model = modelWithEarlierIcon();
    const LoadStatus status = LoadBtag(file, model, nullptr, &stagedExtraction);
    if (status != LoadStatus::Loaded) return;
    for (const BtagRow& row : model.rows)
        check(IsBtagTextMarker(row.marker) || BtagPictureIndex(row.marker, model.pictures.size()) > 0);
    check(model.pictures.size() <= 1 + model.rows.size());

    // An old-form icon row takes one byte of the file and 2,944 of the
    // current form it is written in: the write-back of files of many icon
    // rows would take most of the fuzzing time, and shows nothing that a
    // few rows do not.
    if (model.pictures.size() > 1 + kRoundTripIcons) return;
    const WriteResult w = WriteBtag(writeTarget(), model, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    BtagModel again = modelWithEarlierIcon();
    check(LoadBtag(writeTarget(), again, nullptr, &stagedExtraction) == LoadStatus::Loaded);
    check(again.rows.size() == model.rows.size());
    for (size_t i = 0; i < model.rows.size(); ++i) {
        check(again.rows[i].text == model.rows[i].text);
        check(IsBtagTextMarker(again.rows[i].marker) == IsBtagTextMarker(model.rows[i].marker));
        if (!IsBtagTextMarker(model.rows[i].marker)) check(iconOf(again, again.rows[i]) == iconOf(model, model.rows[i]));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    if (const std::optional<fuzzing::StagedDataFile> in = fuzzing::stageDataFile(data, size)) btag(in->file);
    return 0;
}
