// The data editor's four data files, loaded as the window loads them: the
// kind's reader on the file, then the model the page is filled from. A file
// that loads must write back and load again to the same model.
//
// The first byte picks the kind (its low two bits, in page order: btag, ckid,
// wizd, word) and how the rest is taken (bit 2):
//  - clear: the rest is the file as it is;
//  - set:   the rest is a list of pieces that the harness turns into a file,
//           so that mutations reach the counts and records behind the
//           cipher: a byte t below 0x80 is a text record of the next t plain
//           bytes (encoded as the writer encodes them), a byte t from
//           0x80 on copies the next t - 0x7f bytes as they are (numbers of
//           the board-tag file, damaged length bytes).
#include "fuzztarget.h"
#include "tmpfsscratch.h"

#include <QImage>
#include <QImageWriter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dataeditor/btagfile.h"
#include "dataeditor/datafile.h"
#include "dataeditor/wizdfile.h"
#include "dataeditor/wizdmodel.h"
#include "foundation/enigma.h"

namespace {

using namespace dataeditor;

std::string fileOfPieces(std::string_view in) {
    const std::string key = Enigma::PrefKey();
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        const size_t t = static_cast<unsigned char>(in[at++]);
        const size_t n = std::min(t < 0x80 ? t : t - 0x7f, in.size() - at);
        const std::string_view piece = in.substr(at, n);
        at += n;
        if (t >= 0x80) {
            out += piece;
            continue;
        }
        const std::string cipher = Enigma::Encode(piece, key);
        out += static_cast<char>(static_cast<unsigned char>(cipher.size() & 0xff));
        out += cipher;
    }
    return out;
}

platform::FolderItem stage(const std::string& name, const std::string& bytes) {
    return platform::FolderItem(fuzzing::writeScratch(name, bytes));
}

platform::FolderItem writeTarget() { return platform::FolderItem(fuzzing::scratchDir() + "/written"); }

void check(bool ok) {
    if (!ok) std::abort();
}

void ckid(const platform::FolderItem& file) {
    std::vector<std::string> rows;
    if (LoadCkid(file, rows) != LoadStatus::Loaded) return;
    // An old-form text grows in UTF-8 and may no longer fit a record.
    const WriteResult w = WriteCkid(writeTarget(), rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    std::vector<std::string> again;
    check(LoadCkid(writeTarget(), again) == LoadStatus::Loaded && again == rows);
}

void word(const platform::FolderItem& file) {
    std::vector<WordRow> rows;
    if (LoadWord(file, rows) != LoadStatus::Loaded) return;
    const WriteResult w = WriteWord(writeTarget(), rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    std::vector<WordRow> again;
    check(LoadWord(writeTarget(), again) == LoadStatus::Loaded && again == rows);
}

// The wizard page as the window makes it: the collapsed question rows, then
// every question expanded, as a user opening the whole tree would.
void wizd(const platform::FolderItem& file) {
    WizdModel model;
    if (LoadWizd(file, model) != LoadStatus::Loaded) return;
    check(model.max == static_cast<int64_t>(model.items.size()));
    WizdRows rows = WizdInitListBox(model);
    check(rows.size() == model.items.size());
    for (int64_t r = static_cast<int64_t>(rows.size()) - 1; r >= 0; --r) WizdExpandRow(model, rows, r);
    size_t answers = 0;
    for (const WizdQuestion& q : model.items) answers += q.answers.size();
    check(rows.size() == model.items.size() + answers);

    const WriteResult w = WriteWizd(writeTarget(), model, rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    WizdModel again;
    check(LoadWizd(writeTarget(), again) == LoadStatus::Loaded && again.items == model.items);
}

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
    fuzzing::ensureAppWithScratch();
    if (size == 0) return 0;
    const std::string_view rest = fuzzing::bytes(data + 1, size - 1);
    const std::string bytes = (data[0] & 4) ? fileOfPieces(rest) : std::string(rest);
    const platform::FolderItem file = stage("data", bytes);
    switch (kAllKinds[data[0] & 3]) {
    case DataKind::Btag: btag(file); break;
    case DataKind::Ckid: ckid(file); break;
    case DataKind::Wizd: wizd(file); break;
    case DataKind::Word: word(file); break;
    }
    return 0;
}
