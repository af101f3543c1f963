#pragma once
// A picture rectangle as pictures store it: top, left, bottom, right, each a
// signed 16-bit coordinate; right and bottom lie just outside.
#include "platform/binarystream.h"

#include <algorithm>

struct QdRect {
    int top = 0, left = 0, bottom = 0, right = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return width() <= 0 || height() <= 0; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    QdRect intersected(const QdRect& o) const {
        return {std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom), std::min(right, o.right)};
    }
};

inline QdRect readRect(platform::BinaryReader& r) {
    QdRect q;
    q.top = r.readInt16();
    q.left = r.readInt16();
    q.bottom = r.readInt16();
    q.right = r.readInt16();
    return q;
}
