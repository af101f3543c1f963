// The split bar between the document list and the text view: the content
// area's pointer events find the band, a thin canvas follows the drag as a
// grey outline, and the release resizes the list and the text view once.
#include "zovozazor/window1.h"

#include "foundation/globals.h"
#include "zovozazor/doclist.h"

#include <QPainter>
#include <QPlainTextEdit>

#include <algorithm>

namespace zovozazor {

namespace {

constexpr int64_t kBandRows = 6;       // the band is pSepY < y < pSepY + 6
const QColor kOutlineColour(150, 150, 150);

} // namespace

void Window1::Event_MouseMove(int64_t, int64_t y) {
    if (pSepY < y && y < pSepY + kBandRows) {
        content_->setCursor(Qt::SplitVCursor);
        pSepFlg = true;
    } else {
        content_->unsetCursor();
        pSepFlg = false;
    }
}

bool Window1::Event_MouseDown(int64_t, int64_t y) {
    pSepDY = editField1_->y() - y;
    // A drag of an earlier press never counts for this one.
    pSepFlgM = false;
    return true;
}

void Window1::Event_MouseDrag(int64_t, int64_t y) {
    if (!pSepFlg) return;
    pSepFlgM = true;
    const int64_t lowest = Height() - kDragMargin;
    if (y < kDragMargin) pSepYtmp = kDragMargin;
    else if (lowest < y) pSepYtmp = lowest;
    else pSepYtmp = y;
    canvas1_->move(canvas1_->x(), int(pSepYtmp + pSepDY - 4));
    canvas1_->update();
}

void Window1::Event_MouseUp(int64_t, int64_t) {
    // Only a drag since the press says where the split goes; a click in the
    // band would otherwise apply a stale position.
    const bool dragged = pSepFlgM;
    pSepFlgM = false;
    if (pSepFlg && dragged) MoveSepLine(0, pSepYtmp);
    SetSeparatorOut();
}

void Window1::Canvas1_Paint(QPainter& g) {
    if (!pSepFlgM) return;
    g.setPen(kOutlineColour);
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, canvas1_->width() - 1, canvas1_->height() - 1);
}

void Window1::MoveSepLine(int64_t, int64_t y) {
    const int64_t d = kBandRows - pSepDY;
    placeSplit(y - d - listbox1_->y());
    pSepY = listbox1_->y() + listbox1_->height();
    Globals::gPrefEx[Globals::gPrefEx_SepLine] = pSepY;
    update();
    content_->update();
}

void Window1::placeSplit(int64_t listHeight) {
    const int listTop = listbox1_->y();
    listbox1_->resize(listbox1_->width(), int(std::clamp<int64_t>(listHeight, 0, kMaximumSize)));
    editField1_->move(editField1_->x(), listTop + listbox1_->height() + kSplitGap);
    editField1_->resize(editField1_->width(), std::max(0, Height() - editField1_->y() - kBottomMargin));
}

void Window1::keepSplitInReach() {
    const int lowest = Height() - kDragMargin;
    if (listbox1_->y() + listbox1_->height() <= lowest) return;
    placeSplit(lowest - listbox1_->y());
    pSepY = listbox1_->y() + listbox1_->height() - 1;
}

} // namespace zovozazor
