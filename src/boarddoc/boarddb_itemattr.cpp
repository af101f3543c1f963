// Item styled text of a container board: each item's stored style runs
// become attributed text, with picture markers turned into file attachments
// and embedded-frame markers into links.
#include "boarddoc/boarddb.h"

#include "boarddoc/boarddbinternal.h"
#include "boarddoc/itemmarkers.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "platform/yield.h"

#include <QUrl>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

namespace {

// The file a picture marker's src names, when it is a file URL naming an
// existing regular file or folder, directly or through symbolic links.
// Anything else (another scheme, a relative text, a dangling link, a device,
// a pipe) names no file. Only the path is kept: nothing is read from the
// file.
std::optional<QString> pictureFile(const QString& src) {
    const QUrl url(src, QUrl::TolerantMode);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    const QString local = url.toLocalFile();
    if (local.isEmpty()) return std::nullopt;
    const std::filesystem::path p(local.toStdString());
    if (!p.is_absolute()) return std::nullopt;
    std::error_code ec;
    const auto status = std::filesystem::status(p, ec);
    if (ec) return std::nullopt;
    if (status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::directory)
        return std::nullopt;
    return local;
}

} // namespace

void BoardDB::LoadContentItemAttr() {
    const std::string font = PrefAt(pPrefS, pPrefS_FontName);
    for (int64_t i = 1; i < pRIcnt && i < static_cast<int64_t>(pRItem.size()); ++i) {
        Record& r = pRItem[static_cast<size_t>(i)];
        const std::string styleData = boarddoc::TextKey(r, BoardItem::riStyleData);
        // What the scratch text area shows for the stored runs.
        const platform::AttributedText area = Globals::gStyleSetAlt(styleData, font).toAttributedText();
        AttrHandle attr = boarddoc::HasMarker(area.text()) ? LoadContentItemAttr2(area)
                                                          : AttributedString::gAttrStringGetPtr(area);
        if (!attr) attr = std::make_shared<platform::AttributedText>();
        r[BoardItem::riAttrText] = Value(std::move(attr));
        platform::Yield();
    }
}

BoardDB::AttrHandle BoardDB::LoadContentItemAttr2(const platform::AttributedText& area) {
    const std::vector<boarddoc::Segment> segments = boarddoc::ScanMarkers(area.text(), pCancel);
    const AttrHandle copy = AttributedString::gAttrStringGetPtr(area);
    auto result = std::make_shared<platform::AttributedText>();
    for (const boarddoc::Segment& s : segments) {
        switch (s.kind) {
        case boarddoc::SegmentKind::Plain:
            result->append(copy->substring(s.position - 1, s.length));
            break;
        case boarddoc::SegmentKind::Picture:
            if (auto file = pictureFile(area.text().mid(s.position - 1, s.length)))
                result->append(platform::AttributedText::attachment(*file));
            break;
        case boarddoc::SegmentKind::Frame:
            result->append(*LoadContentItemAttr3(area.text().mid(s.position - 1, s.length)));
            break;
        }
        platform::Yield();
    }
    return result;
}

int64_t BoardDB::LoadContentItemAttr21(int64_t start, const QString& text, int64_t& kind, int64_t& openLength) {
    int k = 0;
    int length = static_cast<int>(openLength);
    const int at = boarddoc::FindOpening(static_cast<int>(std::clamp<int64_t>(start, 1, INT32_MAX)), text, k, length);
    kind = k;
    openLength = length;
    return at;
}

int64_t BoardDB::LoadContentItemAttr22(int64_t start, const QString& text, int64_t kind, int64_t& closeLength) {
    int length = 0;
    const int at = boarddoc::FindClosing(static_cast<int>(std::clamp<int64_t>(start, 1, INT32_MAX)), text,
                                         static_cast<int>(kind), length);
    closeLength = length;
    return at;
}

BoardDB::AttrHandle BoardDB::LoadContentItemAttr3(const QString& text) {
    // The link is kept as an attribute only: nothing follows it.
    platform::TextAttributes a;
    a.link = text;
    a.color = platform::TextColor::blueColor();
    a.underline = 1;
    return std::make_shared<platform::AttributedText>(text, a);
}
