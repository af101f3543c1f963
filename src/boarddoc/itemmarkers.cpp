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

namespace {
// The next hit of one needle at or after a position. Scan positions only grow,
// so a remembered hit stays valid until the scan passes it, and a needle that
// was not found is never looked for again: every part of the text is searched
// at most once per needle, whatever the number of markers.
class NextHit {
public:
    explicit NextHit(const QString& needle) : needle_(needle) {}
    int at(const QString& text, int start) {
        if (!exhausted_ && hit_ < start) {
            hit_ = find(text, needle_, start);
            exhausted_ = hit_ == 0;
        }
        return exhausted_ ? 0 : hit_;
    }

private:
    const QString& needle_;
    int hit_ = 0;
    bool exhausted_ = false;
};
} // namespace

std::vector<Segment> ScanMarkers(const QString& text, const platform::CancelToken* cancel) {
    std::vector<Segment> segments;
    const int length = static_cast<int>(text.size());
    NextHit pictureOpen(kPictureOpen), frameOpen(kFrameOpen), pictureClose(kPictureClose), frameClose(kFrameClose);
    int scan = 1;
    int previousEnd = 1;  // first position after the previous marker
    while (true) {
        const int picture = pictureOpen.at(text, scan);
        const int frame = frameOpen.at(text, scan);
        if (picture == 0 && frame == 0) break;
        // The two openings differ in their second character, so they never
        // start at the same position.
        const bool isPicture = frame == 0 || (picture != 0 && picture < frame);
        const int open = isPicture ? picture : frame;
        const int srcStart = open + (isPicture ? kPictureOpenLength : kFrameOpenLength);
        // The closing text is looked for after the opening text, so that the
        // quote ending the opening text never counts as part of a closing one.
        const int close = isPicture ? pictureClose.at(text, srcStart) : frameClose.at(text, srcStart);
        if (close == 0) {
            // No closing text: the marker and the rest stay plain text.
            segments.push_back({previousEnd, length - previousEnd + 1, SegmentKind::Plain});
            return segments;
        }
        if (open > previousEnd) segments.push_back({previousEnd, open - previousEnd, SegmentKind::Plain});
        segments.push_back({srcStart, close - srcStart, isPicture ? SegmentKind::Picture : SegmentKind::Frame});
        scan = previousEnd = close + (isPicture ? kPictureCloseLength : kFrameCloseLength);
        platform::Yield();
        if (cancel && cancel->cancelled()) return segments;
    }
    if (previousEnd <= length) segments.push_back({previousEnd, length - previousEnd + 1, SegmentKind::Plain});
    return segments;
}

} // namespace boarddoc
