#pragma once
// Markers in the plain text of a board item: a picture marker
//   <img src="SRC">
// and an embedded-frame marker
//   <iframe src="SRC"></iframe>
// The scanner cuts the text into segments: plain text, and the SRC of each
// marker. Positions are 1-based UTF-16 positions of the text, the same
// units the attributed text counts in, so a segment addresses the attributed
// text directly. Letter case of the markers does not matter.
#include <QString>
#include <vector>

namespace platform {
class CancelToken;
}

namespace boarddoc {

enum class SegmentKind { Plain = 0, Picture = 1, Frame = 2 };

struct Segment {
    int position = 1;  // 1-based
    int length = 0;
    SegmentKind kind = SegmentKind::Plain;
    bool operator==(const Segment&) const = default;
};

inline constexpr int kPictureOpenLength = 10;   // <img src="
inline constexpr int kFrameOpenLength = 13;     // <iframe src="
inline constexpr int kPictureCloseLength = 2;   // ">
inline constexpr int kFrameCloseLength = 11;    // "></iframe>

// The first opening text of either kind at or after `start` (1-based);
// 0 when there is none. On a hit, kind is 1 (picture) or 2 (frame) and
// openLength 10 or 13; without one, kind is 0 and openLength is unchanged.
int FindOpening(int start, const QString& text, int& kind, int& openLength);
// The closing text of `kind` (1 picture, anything else frame) at or after
// `start`; 0 when there is none. closeLength is set to 2 or 11.
int FindClosing(int start, const QString& text, int kind, int& closeLength);

// Whether the text holds an opening text of either kind anywhere.
bool HasMarker(const QString& text);

// Cuts the text into segments. A marker whose closing text is missing is
// kept as plain text together with everything after it, and the scan ends.
// When `cancel` reports a cancel after a marker, the scan stops there and
// the text after that marker is not recorded.
std::vector<Segment> ScanMarkers(const QString& text, const platform::CancelToken* cancel = nullptr);

} // namespace boarddoc
