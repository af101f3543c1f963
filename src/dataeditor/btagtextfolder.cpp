#include "dataeditor/btagtextfolder.h"

#include "dataeditor/datafile.h"
#include "dataeditor/textforms.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

namespace dataeditor {

namespace {

// The folder to write into, made when missing; false when it cannot be had
// (a file of that name in the way, or the disk refusing).
bool ensureFolder(const platform::FolderItem& folder) {
    if (folder.isFolder()) return true;
    if (folder.isNull() || folder.exists() || platform::writeShouldFail(folder.path())) return false;
    std::error_code ec;
    return std::filesystem::create_directory(folder.path(), ec) && !ec;
}

QImage whiteIcon() {
    QImage icon(kBtagIconWidth, kBtagIconHeight, QImage::Format_RGB32);
    icon.fill(Qt::white);
    return icon;
}

// Through the platform's whole-file write, so that a refused write shows.
bool savePng(const QImage& picture, const platform::FolderItem& file) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture)) return false;
    return platform::writeFileAtomic(file, png.toStdString());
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

// The picture a line names, when it is a readable picture file of the folder.
std::optional<QImage> pictureNamed(const platform::FolderItem& folder, const std::string& name) {
    const platform::FolderItem file = folder.child(name);  // null for names that would leave the folder
    if (file.isNull() || !file.isRegularFile()) return std::nullopt;
    const std::optional<std::string> bytes = platform::readFile(file);
    if (!bytes) return std::nullopt;
    // The reader reads the file's bytes where they are, without a second
    // copy: `bytes` outlives `data`, `buffer` and `reader`, and the buffer
    // is opened read-only, so `data` never detaches.
    QByteArray data = QByteArray::fromRawData(bytes->data(), qsizetype(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const DecodingLimit limit;
    // The size comes from the picture's header; a reader that cannot tell it
    // decodes the picture whole (within Qt's allocation limit), and a large
    // one is cut down at once.
    const QSize size = reader.size();
    if (size.isValid() && sizeToRead(size) != size) reader.setScaledSize(sizeToRead(size));
    QImage picture = reader.read();
    if (picture.isNull()) return std::nullopt;
    if (sizeToRead(picture.size()) != picture.size())
        picture = picture.scaled(sizeToRead(picture.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

} // namespace

BtagFolderWrite WriteBtagTextFolder(const platform::FolderItem& folder, const BtagModel& model) {
    if (!ensureFolder(folder)) return {folder};
    std::vector<std::string> lines;
    int64_t k = 0;
    for (const BtagRow& row : model.rows) {
        if (IsBtagTextMarker(row.marker)) {
            lines.push_back(row.text + "\t" + row.marker);
            continue;
        }
        const std::string name = std::to_string(k++) + ".png";
        const int64_t at = BtagPictureIndex(row.marker, model.pictures.size());
        const platform::FolderItem file = folder.child(name);
        if (!savePng(at < 0 ? whiteIcon() : model.pictures[size_t(at)], file)) return {file};
        lines.push_back("\t" + name);
        platform::Yield();
    }
    const platform::FolderItem text = folder.child(kBtagTextFileName);
    if (!WriteTextLines(text, lines)) return {text};
    return {};
}

BtagFolderLoad LoadBtagTextFolder(const platform::FolderItem& folder, const std::string& encoding, BtagModel& model,
                                  const platform::CancelToken* cancel) {
    if (folder.isNull() || !folder.isFolder()) return BtagFolderLoad::NoFolder;
    const platform::FolderItem text = folder.child(kBtagTextFileName);
    if (!text.exists()) return BtagFolderLoad::NoTagFile;
    const std::optional<std::vector<std::string>> lines = ReadTextLines(text, encoding);
    if (!lines) return BtagFolderLoad::CannotOpen;

    std::vector<BtagRow> rows;
    std::vector<QImage> pictures;
    // Each picture file is read once: the rows that name it share its
    // pixels (QImage copies share them), and a name that gave nothing is not
    // tried again.
    std::map<std::string, std::optional<QImage>> read;
    BtagFolderLoad status = BtagFolderLoad::Loaded;
    for (const std::string& line : *lines) {
        WordRow fields = SplitWordRecord(line);
        if (IsBtagTextMarker(fields.tag)) {
            rows.push_back({std::move(fields.item), kBtagTextMarker});
        } else {
            auto [at, isNew] = read.try_emplace(fields.tag);
            if (isNew) at->second = pictureNamed(folder, fields.tag);
            if (at->second) {
                rows.push_back({"", std::to_string(model.pictures.size() + pictures.size())});
                pictures.push_back(*at->second);
            }
        }
        platform::Yield();
        if (cancel && cancel->cancelled()) {
            status = BtagFolderLoad::Cancelled;
            break;
        }
    }
    model.rows = std::move(rows);
    model.pictures.insert(model.pictures.end(), pictures.begin(), pictures.end());
    return status;
}

} // namespace dataeditor
