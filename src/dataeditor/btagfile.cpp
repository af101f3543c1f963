#include "dataeditor/btagfile.h"

#include "dataeditor/datafilereader.h"
#include "dataeditor/datafilewriter.h"
#include "foundation/abspath.h"
#include "foundation/filehelpers.h"
#include "platform/text.h"

#include <QImageReader>
#include <QString>

#include <optional>

namespace dataeditor {

namespace {

using Record = DataFileReader::Record;

constexpr size_t kIconPixels = kBtagIconWidth * kBtagIconHeight;
constexpr size_t kIconBytes = kIconPixels * 4;
constexpr QRgb kWhite = 0xFFFFFFu;

// What one load makes, kept apart from the model until the file is taken.
struct Parsed {
    std::vector<BtagRow> rows;
    std::vector<QImage> pictures;  // appended after the model's own
    std::optional<int64_t> max;    // set by the old form only
    LoadStatus status = LoadStatus::Loaded;
    BtagMissingIcons missing;      // the old form's icon rows left blank
};

QImage iconFromPixels(const std::vector<int32_t>& px) {
    QImage icon(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32);
    for (int y = 0; y < kBtagIconHeight; ++y)
        for (int x = 0; x < kBtagIconWidth; ++x) {
            // The top byte is no colour: a damaged value keeps its low 24 bits.
            const Globals::RGBColor c = Globals::gClrItoC(px[y * kBtagIconWidth + x] & 0xFFFFFF);
            icon.setPixel(x, y, qRgb(c.red, c.green, c.blue));
        }
    return icon;
}

// White drawn as transparent: white pixels keep their colour (the writer
// stores them as white) but get no alpha.
QImage whiteAsTransparent(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if ((out.pixel(x, y) & 0xFFFFFF) == kWhite) out.setPixel(x, y, qRgba(255, 255, 255, 0));
    return out;
}

QImage blankOldFormIcon() {
    QImage icon(kBtagIconWidth, kBtagIconHeight, QImage::Format_ARGB32);
    icon.fill(qRgba(255, 255, 255, 0));
    return icon;
}

// The current form is read by its counts; every count is checked against the
// bytes left before anything is made of it, and a file that ends before its
// counts are met is refused as a whole.
std::optional<Parsed> parseCurrent(DataFileReader& in, size_t firstPicture) {
    int32_t last = 0;
    if (!in.readInt32(last) || last < -1) return std::nullopt;
    const size_t count = static_cast<size_t>(int64_t{last} + 1);
    // Each row takes its Int16 flag and at least a one-byte record.
    if (count > in.remaining() / 3) return std::nullopt;
    std::vector<bool> icon(count);
    size_t needed = 0;
    for (size_t i = 0; i < count; ++i) {
        int16_t flag = 0;
        if (!in.readInt16(flag)) return std::nullopt;
        icon[i] = flag != 0;
        needed += icon[i] ? kIconBytes : 1;
    }
    if (needed > in.remaining()) return std::nullopt;

    Parsed p;
    p.rows.reserve(count);
    std::vector<int32_t> px(kIconPixels);
    for (size_t i = 0; i < count; ++i) {
        if (icon[i]) {
            for (int32_t& v : px)
                if (!in.readInt32(v)) return std::nullopt;
            p.pictures.push_back(iconFromPixels(px));
            p.rows.push_back({"", std::to_string(firstPicture + p.pictures.size() - 1)});
        } else {
            std::string text;
            const Record r = in.readText(text);
            // A record that does not decode keeps its row, with no text.
            if (r == Record::Truncated || r == Record::End) return std::nullopt;
            p.rows.push_back({std::move(text), kBtagTextMarker});
        }
        platform::Yield();
    }
    return p;
}

// The old form's records up to the end of the file; at least one is read, so
// a file that ends after its header gives one empty (icon) row.
Parsed parseOldRecords(DataFileReader& in, const platform::CancelToken* cancel) {
    Parsed p;
    do {
        std::string text;
        const Record r = in.readText(text);
        if (r == Record::Truncated) break;
        if (r != Record::Undecodable) p.rows.push_back({std::move(text), kBtagTextMarker});
        platform::Yield();
        if (cancel && cancel->cancelled()) {
            p.status = LoadStatus::Cancelled;
            break;
        }
    } while (!in.atEnd());
    return p;
}

// The extracted pictures 129 up to 128 + the row count, in number order, then
// one per icon row in row order; rows beyond the pictures found get a blank,
// and are noted. The extraction folder goes once its pictures are read.
void attachOldIcons(Parsed& p, const platform::FolderItem& extraction, size_t firstPicture) {
    std::vector<QImage> found;
    if (!extraction.isNull()) {
        const platform::FolderItem pict = extraction.child("PICT");
        if (pict.isFolder()) {
            for (size_t n = 129; n < 129 + p.rows.size(); ++n) {
                const platform::FolderItem f = pict.child(std::to_string(n) + ".tiff");
                if (!f.isRegularFile()) continue;
                QImage picture;
                if (!picture.load(QString::fromStdString(f.nativePath()))) continue;  // unreadable: as if missing
                found.push_back(whiteAsTransparent(picture));
            }
        }
        platform::deleteTree(extraction);  // links go as links, never followed
    }
    p.max = static_cast<int64_t>(found.size());
    p.missing.forkUnread = extraction.isNull();
    size_t next = 0;
    for (size_t r = 0; r < p.rows.size(); ++r) {
        BtagRow& row = p.rows[r];
        if (!row.text.empty()) continue;
        if (next < found.size()) {
            p.pictures.push_back(std::move(found[next]));
        } else {
            p.pictures.push_back(blankOldFormIcon());
            p.missing.rows.push_back(r);
        }
        ++next;
        row.marker = std::to_string(firstPicture + p.pictures.size() - 1);
    }
}

// A pixel laid over white: the file stores no alpha, and white is what the
// notebook application leaves undrawn, so a transparent pixel stays
// transparent in look (and an old-form icon's undrawn white stays white).
int32_t overWhite(QRgb pixel) {
    const int a = qAlpha(pixel);
    const auto mix = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
    return static_cast<int32_t>(qRgb(mix(qRed(pixel)), mix(qGreen(pixel)), mix(qBlue(pixel))) & 0xFFFFFF);
}

// An icon's 736 pixel values; white wherever the picture has no pixel.
std::vector<int32_t> iconPixels(const QImage* picture) {
    std::vector<int32_t> px(kIconPixels, static_cast<int32_t>(kWhite));
    if (!picture || picture->isNull()) return px;
    // Unpremultiplied, whatever the picture's own format (premultiplied,
    // grey, palette or 16-bit with a transparent colour).
    const QImage img = picture->convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(kBtagIconHeight, img.height()); ++y)
        for (int x = 0; x < std::min(kBtagIconWidth, img.width()); ++x)
            px[y * kBtagIconWidth + x] = overWhite(img.pixel(x, y));
    return px;
}

} // namespace

std::string IconsNotReadMessage(const std::string& name) { return "「" + name + "」のアイコンを読み込めませんでした。"; }

std::string RowNumbers(const std::vector<size_t>& rows, const std::string& counter) {
    constexpr size_t kRowsNamed = 5;
    std::string out;
    for (size_t i = 0; i < std::min(rows.size(), kRowsNamed); ++i)
        out += (i ? "、" : "") + std::to_string(rows[i] + 1) + counter + "目";
    if (rows.size() > kRowsNamed) out += "ほか" + std::to_string(rows.size() - kRowsNamed) + counter;
    return out;
}

std::string MissingIconsExplanation(const BtagMissingIcons& missing) {
    const std::string why = missing.forkUnread ? "リソースフォークを読み込めないため" : "PICTリソースが足りないため";
    return why + "、" + RowNumbers(missing.rows) +
           "のアイコンは空白になります。このまま保存すると、空白のアイコンとして保存されます。";
}

bool IsBtagTextMarker(const std::string& marker) { return platform::EqualsCI(marker, kBtagTextMarker); }

int64_t BtagPictureIndex(const std::string& marker, size_t pictureCount) {
    if (marker.empty() || marker.size() > 18) return -1;
    int64_t n = 0;
    for (char c : marker) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return static_cast<size_t>(n) < pictureCount ? n : -1;
}

LoadStatus LoadBtag(const platform::FolderItem& file, BtagModel& model, const platform::CancelToken* cancel,
                    const ResourceExtractor& extract, BtagMissingIcons* missing) {
    std::optional<DataFileReader> in = DataFileReader::open(file, DataKind::Btag);
    if (!in) return LoadStatus::CannotOpen;
    if (!in->readHeader()) return LoadStatus::WrongFile;

    const size_t first = model.pictures.size();
    std::optional<Parsed> parsed;
    if (in->form() == DataForm::Current) {
        parsed = parseCurrent(*in, first);
        if (!parsed) return LoadStatus::WrongFile;
    } else {
        parsed = parseOldRecords(*in, cancel);
        const ResourceExtractor& run = extract ? extract : ResourceExtractor(&Globals::gGetResourceFork);
        attachOldIcons(*parsed, run(file, "PICT"), first);
    }

    model.rows = std::move(parsed->rows);
    for (QImage& picture : parsed->pictures) model.pictures.push_back(std::move(picture));
    if (parsed->max) model.max = *parsed->max;
    if (missing) *missing = parsed->missing.rows.empty() ? BtagMissingIcons() : std::move(parsed->missing);
    return parsed->status;
}

WriteResult WriteBtag(const platform::FolderItem& file, const BtagModel& model, const std::string& mode) {
    DataFileWriter out(DataKind::Btag);
    const std::vector<BtagRow>& rows = model.rows;
    out.writeInt32(static_cast<int32_t>(rows.size()) - 1);
    for (const BtagRow& row : rows) out.writeInt16(IsBtagTextMarker(row.marker) ? 0 : 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (IsBtagTextMarker(rows[i].marker)) {
            if (!out.writeText(rows[i].text)) return WriteResult::tooLong(i, TooLongField::Item, rows[i].text);
            continue;
        }
        const int64_t at = BtagPictureIndex(rows[i].marker, model.pictures.size());
        for (int32_t v : iconPixels(at < 0 ? nullptr : &model.pictures[static_cast<size_t>(at)])) out.writeInt32(v);
    }
    int error = 0;
    if (!out.commit(file, mode, &error)) return WriteResult::failed(error);
    return {};
}

} // namespace dataeditor
