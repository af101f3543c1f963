#include "boarddoc/itemmarkers.h"

#include "platform/yield.h"

namespace boarddoc {

namespace {
const QString kPictureOpen = QStringLiteral("<img src=\"");
const QString kFrameOpen = QStringLiteral("<iframe src=\"");
const QString kPictureClose = QStringLiteral("\">");
const QString kFrameClose = QStringLiteral("\"></iframe>");

int find(const QString& text, const QString& needle, int start) {
    if (start < 1) start = 1;
    if (start > text.size()) return 0;
    const qsizetype at = text.indexOf(needle, start - 1, Qt::CaseInsensitive);
    return at < 0 ? 0 : static_cast<int>(at) + 1;
}
} // namespace

int FindOpening(int start, const QString& text, int& kind, int& openLength) {
    const int picture = find(text, kPictureOpen, start);
    const int frame = find(text, kFrameOpen, start);
    if (picture == 0 && frame == 0) {
        kind = 0;
        return 0;
    }
    // The two openings differ in their second character, so they never
    // start at the same position.
    if (frame == 0 || (picture != 0 && picture < frame)) {
        kind = 1;
        openLength = kPictureOpenLength;
        return picture;
    }
    kind = 2;
    openLength = kFrameOpenLength;
    return frame;
}

int FindClosing(int start, const QString& text, int kind, int& closeLength) {
    if (kind == 1) {
        closeLength = kPictureCloseLength;
        return find(text, kPictureClose, start);
    }
    closeLength = kFrameCloseLength;
    return find(text, kFrameClose, start);
}

bool HasMarker(const QString& text) {
    return text.contains(kPictureOpen, Qt::CaseInsensitive) || text.contains(kFrameOpen, Qt::CaseInsensitive);
}

std::vector<Segment> ScanMarkers(const QString& text, const platform::CancelToken* cancel) {
    std::vector<Segment> segments;
    const int length = static_cast<int>(text.size());
    int scan = 1;
    int previousEnd = 1;  // first position after the previous marker
    while (true) {
        int kind = 0;
        int openLength = 0;
        const int open = FindOpening(scan, text, kind, openLength);
        if (open == 0) break;
        const int srcStart = open + openLength;
        int closeLength = 0;
        // The closing text is looked for after the opening text, so that the
        // quote ending the opening text never counts as part of a closing one.
        const int close = FindClosing(srcStart, text, kind, closeLength);
        if (close == 0) {
            // No closing text: the marker and the rest stay plain text.
            segments.push_back({previousEnd, length - previousEnd + 1, SegmentKind::Plain});
            return segments;
        }
        if (open > previousEnd) segments.push_back({previousEnd, open - previousEnd, SegmentKind::Plain});
        segments.push_back({srcStart, close - srcStart, kind == 1 ? SegmentKind::Picture : SegmentKind::Frame});
        scan = previousEnd = close + closeLength;
        platform::Yield();
        if (cancel && cancel->cancelled()) return segments;
    }
    if (previousEnd <= length) segments.push_back({previousEnd, length - previousEnd + 1, SegmentKind::Plain});
    return segments;
}

} // namespace boarddoc
