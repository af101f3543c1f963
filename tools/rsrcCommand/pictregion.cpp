#include "pictregion.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr int kEndMark = 0x7FFF;
constexpr uint16_t kRectangleSize = 10;  // size word and bounding rectangle

// Builds the mask of a region's inside from its inversion points. The running
// toggles of each column are turned into a row only when rows are due, so the
// work is bounded by the mask's size plus the points read.
class MaskBuilder {
public:
    MaskBuilder(const QdRect& box, std::vector<uint8_t>& mask)
        : box_(box), mask_(mask), toggles_(size_t(std::max(box.width(), 0)), 0) {
        mask_.assign(size_t(std::max(box.width(), 0)) * size_t(std::max(box.height(), 0)), 0);
        next_ = box.top;
    }

    // Rows above y take the state built so far.
    void fillUntil(int y) {
        y = std::min(y, box_.bottom);
        if (y <= next_) return;
        std::vector<uint8_t> row(toggles_.size());
        uint8_t inside = 0;
        for (size_t c = 0; c < row.size(); ++c) row[c] = inside ^= toggles_[c];
        for (; next_ < y; ++next_)
            std::copy(row.begin(), row.end(), mask_.begin() + std::ptrdiff_t(size_t(next_ - box_.top) * row.size()));
    }

    void invertFrom(int x) {
        if (x >= box_.right || toggles_.empty()) return;
        toggles_[size_t(std::max(x - box_.left, 0))] ^= 1;
    }

private:
    QdRect box_;
    std::vector<uint8_t>& mask_;
    std::vector<uint8_t> toggles_;
    int next_;
};

bool readInversions(platform::BinaryReader& r, MaskBuilder& mask, std::string& why) {
    int lastY = -0x8000 - 1;
    for (;;) {
        int y = r.readInt16();
        if (r.failed()) break;
        if (y == kEndMark) return true;
        if (y <= lastY) {
            why = "region scanlines out of order";
            return false;
        }
        lastY = y;
        mask.fillUntil(y);
        for (int x = r.readInt16(); !r.failed() && x != kEndMark; x = r.readInt16()) mask.invertFrom(x);
    }
    why = "region data ends before its end mark";
    return false;
}

} // namespace

PictRegion PictRegion::everything() {
    PictRegion g;
    g.whole_ = true;
    return g;
}

std::optional<PictRegion> PictRegion::read(platform::BinaryReader& r, const QdRect& area, std::string& why) {
    uint16_t size = r.readUInt16();
    QdRect bounds = readRect(r);
    if (r.failed() || size < kRectangleSize) {
        why = r.failed() ? "region cut short" : "region size too small";
        return std::nullopt;
    }
    PictRegion g;
    g.bounds_ = bounds.intersected(area);
    g.rectangular_ = size == kRectangleSize;
    if (g.rectangular_) return g;

    size_t dataSize = size - kRectangleSize;
    if (dataSize > r.remaining()) {
        why = "region cut short";
        return std::nullopt;
    }
    size_t start = r.position();
    // The reader views the caller's data; the region's own bytes are read
    // through a reader limited to them, so a missing end mark cannot run on.
    std::string bytes = r.readBytes(int64_t(dataSize));
    platform::BinaryReader inner{std::string_view(bytes)};
    MaskBuilder mask(g.bounds_, g.mask_);
    if (!readInversions(inner, mask, why)) return std::nullopt;
    mask.fillUntil(g.bounds_.bottom);
    r.setPosition(start + dataSize);
    return g;
}

bool PictRegion::contains(int x, int y) const {
    if (whole_) return true;
    if (!bounds_.contains(x, y)) return false;
    if (rectangular_) return true;
    return mask_[size_t(y - bounds_.top) * size_t(bounds_.width()) + size_t(x - bounds_.left)] != 0;
}
