#include "dataeditor/btagtextfolder.h"

#include "dataeditor/datafile.h"
#include "dataeditor/pngscaled.h"
#include "dataeditor/textforms.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace dataeditor {

namespace {

// The folder to write into, made when missing; false, with the cause in
// error, when it cannot be had (a file of that name in the way, or the disk
// refusing).
bool ensureFolder(const platform::FolderItem& folder, int& error) {
    if (folder.isFolder()) return true;
    if (folder.isNull()) error = ENOENT;
    else if (folder.exists()) error = EEXIST;
    else if (platform::writeShouldFail(folder.path())) error = EIO;
    if (error != 0) return false;
    std::error_code ec;
    if (std::filesystem::create_directory(folder.path(), ec) && !ec) return true;
    error = ec.value();
    return false;
}

QImage whiteIcon() {
    QImage icon(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32);
    icon.fill(Qt::white);
    return icon;
}

// Through the platform's whole-file write, so that a refused write shows.
bool savePng(const QImage& picture, const platform::FolderItem& file, int& error) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return false;
    return platform::writeFileAtomic(file, png.toStdString(), &error);
}

// A picture larger than this in either direction is no icon: it is read
// scaled down to fit the icon, never decoded at its own size.
constexpr int kLargestKeptWidth = 4 * kBtagIconWidth;
constexpr int kLargestKeptHeight = 4 * kBtagIconHeight;

// The most a picture may take decoded at its own size. Readers that can
// decode a picture scaled (8-bit PNG, JPEG) never come near it; one that
// must decode it whole first (a 16-bit PNG) is refused beyond it, so that a
// small file cannot make a large decoding.
constexpr int kLargestDecodingMB = 32;

// Qt's allocation limit, lowered to kLargestDecodingMB (never raised) while
// it lives.
class DecodingLimit {
public:
    DecodingLimit() : m_before(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(m_before > 0 ? std::min(m_before, kLargestDecodingMB) : kLargestDecodingMB);
    }
    ~DecodingLimit() { QImageReader::setAllocationLimit(m_before); }
    DecodingLimit(const DecodingLimit&) = delete;
    DecodingLimit& operator=(const DecodingLimit&) = delete;

private:
    int m_before;
};

// The picture's size as its reader reads it, cut down to fit the icon when
// it is far larger than one (the aspect ratio kept, at least a pixel each way).
QSize sizeToRead(QSize size) {
    if (size.width() <= kLargestKeptWidth && size.height() <= kLargestKeptHeight) return size;
    return size.scaled(kBtagIconWidth, kBtagIconHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

enum class Refusal { None, NotAFile, Unreadable, TooLarge, OverBudget };

struct PictureRead {
    std::optional<QImage> picture;
    Refusal refusal = Refusal::None;
};

PictureRead refused(Refusal why) { return {std::nullopt, why}; }

// The bytes a picture of that size may take decoded whole: in the reader's
// format, and at least 32 bits a pixel, the format pictures of fewer bits
// are decoded into to be scaled.
int64_t decodedBytes(QSize size, QImage::Format format) {
    const int64_t bits = std::max<int>(32, QImage::toPixelFormat(format).bitsPerPixel());
    return int64_t(size.width()) * size.height() * bits / 8;
}

// Whether Qt's reader decodes the picture whole before it scales it: all
// PNG pictures but those of 8-bit colour, which it reads scaled.
bool decodedWholeByQt(QImageReader& reader, QImage::Format format) {
    return reader.format() == "png" && format != QImage::Format_RGB32 && format != QImage::Format_ARGB32;
}

// The picture in the file, its decoding paid from the import's budget; a
// picture that gives nothing gives back what it was charged.
// Every picture is decoded into 4 bytes a pixel, and a picture file holds
// its pixels compressed or in about that much, besides a header. A file
// whose size alone passes what the pixels the import may decode would take
// decoded (allowing for the header when some of the budget is spent) holds
// no picture the import could take: it is refused by its size, before a
// byte of it is read.
constexpr int64_t kDecodedBytesPerPixel = 4;
constexpr int64_t kHeaderAllowance = int64_t(64) << 10;

std::optional<Refusal> refusalBySize(const platform::FolderItem& file, const BtagFolderPictures& cost) {
    const int64_t length = file.length();
    if (length < 0) return std::nullopt;
    if (length / kDecodedBytesPerPixel >= kBtagFolderDecodingBudget) return Refusal::TooLarge;
    if (length - kHeaderAllowance > std::max<int64_t>(cost.budget, 0) * kDecodedBytesPerPixel)
        return Refusal::OverBudget;
    return std::nullopt;
}

PictureRead readPicture(const platform::FolderItem& file, BtagFolderPictures& cost) {
    if (const std::optional<Refusal> why = refusalBySize(file, cost)) return refused(*why);
    const std::optional<std::string> bytes = platform::readFile(file);
    if (!bytes) return refused(Refusal::Unreadable);
    // The reader reads the file's bytes where they are, without a second
    // copy: `bytes` outlives `data`, `buffer` and `reader`, and the buffer
    // is opened read-only, so `data` never detaches.
    QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const DecodingLimit limit;
    // The size comes from the picture's header and is paid before anything
    // is decoded. A reader that cannot tell it decodes the picture whole
    // (within Qt's allocation limit) and pays afterwards; once the budget is
    // spent, such a picture is not tried.
    const QSize size = reader.size();
    const QImage::Format format = reader.imageFormat();
    const std::optional<PngLayout> layout =
        reader.format() == "png" ? ReadPngLayout(*bytes) : std::optional<PngLayout>();
    int64_t charged = 0;
    if (size.isValid()) {
        const int64_t pixels = int64_t(size.width()) * size.height();
        if (pixels > kBtagFolderDecodingBudget) return refused(Refusal::TooLarge);
        if (pixels > cost.budget) return refused(Refusal::OverBudget);
        cost.budget -= charged = pixels;
        const QSize target = sizeToRead(size);
        // Qt misreads the alpha of some pictures: they are read here or not
        // at all, never saved blank.
        const bool misreadByQt = layout && layout->misreadByQt();
        // Decoded a row at a time where Qt would hold the whole picture;
        // what this cannot read (an interlaced picture) is left to Qt.
        if (misreadByQt || (target != size && decodedWholeByQt(reader, format))) {
            bool damaged = false;
            std::optional<QImage> scaled = ReadPngScaled(*bytes, target, &damaged);
            if (scaled || damaged || misreadByQt) ++cost.decoded;
            if (scaled) return {std::move(*scaled), Refusal::None};
            // Damaged or cut: no reader makes a picture of it, and Qt's,
            // decoding it whole, would fail at its allocation limit and
            // have it told too large.
            if (damaged || misreadByQt) {
                cost.budget += charged;
                return refused(Refusal::Unreadable);
            }
        }
        if (target != size) reader.setScaledSize(target);
    } else if (cost.budget <= 0) {
        return refused(Refusal::OverBudget);
    }
    ++cost.decoded;
    QImage picture = reader.read();
    if (!size.isValid()) cost.budget -= std::min(cost.budget, int64_t(picture.width()) * picture.height());
    if (picture.isNull()) {
        cost.budget += charged;
        // Only a decoding of the whole picture can pass the allocation
        // limit: an 8-bit colour PNG that Qt decodes a row at a time (one
        // not interlaced) and that gives nothing is damaged or cut.
        const bool rowByRow = layout && !layout->interlaced && !decodedWholeByQt(reader, format);
        const bool tooLarge =
            size.isValid() && !rowByRow && decodedBytes(size, format) > int64_t(kLargestDecodingMB) << 20;
        return refused(tooLarge ? Refusal::TooLarge : Refusal::Unreadable);
    }
    if (sizeToRead(picture.size()) != picture.size())
        picture = picture.scaled(sizeToRead(picture.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return {std::move(picture), Refusal::None};
}

void listLeftOut(BtagFolderPictures& pictures, Refusal why, size_t line) {
    switch (why) {
    case Refusal::None: break;
    case Refusal::NotAFile: pictures.notAFile.push_back(line); break;
    case Refusal::Unreadable: pictures.unreadable.push_back(line); break;
    case Refusal::TooLarge: pictures.tooLarge.push_back(line); break;
    case Refusal::OverBudget: pictures.overBudget.push_back(line); break;
    }
}

} // namespace

BtagFolderWrite WriteBtagTextFolder(const platform::FolderItem& folder, const BtagModel& model) {
    int error = 0;
    if (!ensureFolder(folder, error)) return {folder, error, {}};
    std::vector<std::string> lines;
    std::vector<size_t> changed;
    int64_t k = 0;
    for (size_t r = 0; r < model.rows.size(); ++r) {
        const BtagRow& row = model.rows[r];
        if (IsBtagTextMarker(row.marker)) {
            const std::string text = HoldableText(DataKind::Btag, row.text);
            if (text != row.text) changed.push_back(r);
            lines.push_back(text + "\t" + row.marker);
            continue;
        }
        const std::string name = std::to_string(k++) + ".png";
        const int64_t at = BtagPictureIndex(row.marker, model.pictures.size());
        const platform::FolderItem file = folder.child(name);
        if (!savePng(at < 0 ? whiteIcon() : model.pictures[size_t(at)], file, error)) return {file, error, {}};
        lines.push_back("\t" + name);
        platform::Yield();
    }
    const platform::FolderItem text = folder.child(kBtagTextFileName);
    if (!WriteTextLines(text, lines, &error)) return {text, error, {}};
    return {{}, 0, std::move(changed)};
}

std::string LeftOutPicturesExplanation(const BtagFolderPictures& pictures) {
    const std::pair<const std::vector<size_t>*, const char*> causes[] = {
        {&pictures.notAFile, "フォルダ内のファイルを指していないため"},
        {&pictures.unreadable, "画像として読み込めないため"},
        {&pictures.tooLarge, "画像が大きすぎるため"},
        {&pictures.overBudget, "読み込む画像の合計が大きすぎるため"},
    };
    std::string out;
    for (const auto& [lines, why] : causes) {
        if (lines->empty()) continue;
        if (!out.empty()) out += "\n";
        out += std::string(why) + "、" + kBtagTextFileName + "の" + RowNumbers(*lines) + "のアイコンは取り込みませんでした。";
    }
    return out;
}

BtagFolderLoad LoadBtagTextFolder(const platform::FolderItem& folder, const std::string& encoding, BtagModel& model,
                                  const platform::CancelToken* cancel, BtagFolderPictures* pictures,
                                  const std::string* tagText) {
    BtagFolderPictures own;
    BtagFolderPictures& cost = pictures ? *pictures : own;
    if (folder.isNull() || !folder.isFolder()) return BtagFolderLoad::NoFolder;
    const platform::FolderItem text = folder.child(kBtagTextFileName);
    if (!tagText && !text.exists()) return BtagFolderLoad::NoTagFile;
    const std::optional<std::vector<std::string>> lines = ReadTextLines(text, encoding, tagText);
    if (!lines) return BtagFolderLoad::CannotOpen;

    std::vector<BtagRow> rows;
    std::vector<QImage> taken;
    // Each picture file is read once, whatever names reach it: the rows
    // that name it share its pixels (QImage copies share them), and a file
    // that gave nothing is not tried again.
    std::map<platform::FileIdentity, PictureRead> read;
    BtagFolderLoad status = BtagFolderLoad::Loaded;
    for (size_t n = 0; n < lines->size(); ++n) {
        WordRow fields = SplitWordRecord((*lines)[n]);
        if (IsBtagTextMarker(fields.tag)) {
            rows.push_back({std::move(fields.item), kBtagTextMarker});
        } else if (!fields.tag.empty()) {
            // folder.child is null for names that would leave the folder.
            const platform::FolderItem file = folder.child(fields.tag);
            const auto key = platform::plainFileIdentity(file);
            if (!key) {
                // A missing file (or a link to none) is skipped without a word.
                if (file.isNull() || file.status(true)) listLeftOut(cost, Refusal::NotAFile, n);
            } else {
                auto [at, isNew] = read.try_emplace(*key);
                if (isNew) at->second = readPicture(file, cost);
                if (at->second.picture) {
                    rows.push_back({"", std::to_string(model.pictures.size() + taken.size())});
                    taken.push_back(*at->second.picture);
                } else {
                    listLeftOut(cost, at->second.refusal, n);
                }
            }
        }
        platform::Yield();
        if (cancel && cancel->cancelled()) {
            status = BtagFolderLoad::Cancelled;
            break;
        }
    }
    model.rows = std::move(rows);
    model.pictures.insert(model.pictures.end(), taken.begin(), taken.end());
    return status;
}

} // namespace dataeditor
