/*
 * Helpers for tests that drive widgets offscreen. cutTexts runs check on the root and on every
 * descendant. check tests each labelled label or button with labelFits or buttonFits and with
 * insideParent, and records those that fail.
 */
#include "support/widgetcheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

namespace testsupport {

void clearPendingQuit() {
    // The zero-delay exit runs inside the loop that exec starts, so exec returns after one pass.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

bool hasJapaneseFont() { return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty(); }

namespace {

// Whether the label's geometry holds its whole text.
bool labelFits(const QLabel* l) {
    // A wrapped label may be narrower than its one-line hint. It only needs its minimum width,
    // plus the height its text takes at its present width.
    if (l->wordWrap()) return l->minimumSizeHint().width() <= l->width() && l->heightForWidth(l->width()) <= l->height();
    const QSize hint = l->sizeHint();
    return hint.width() <= l->width() && hint.height() <= l->height();
}

// Whether the button's text area (inside its bevel or beside its box)
// holds the whole caption.
bool buttonFits(const QAbstractButton* b) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b)) element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b)) element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(b)) {
        const QSize hint = b->sizeHint();
        return hint.width() <= b->width() && hint.height() <= b->height();
    }
    const QRect area = b->style()->subElementRect(element, &opt, b);
    // TextShowMnemonic keeps an ampersand out of the measured width. An icon adds its own width
    // and a further 4 pixels.
    QSize text = b->fontMetrics().size(Qt::TextShowMnemonic, b->text());
    if (!b->icon().isNull()) text.rwidth() += b->iconSize().width() + 4;
    return text.width() <= area.width() && text.height() <= area.height();
}

bool insideParent(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // Windows and widgets without a parent always pass.
    return !parent || w->isWindow() || parent->rect().contains(w->geometry());
}

QString entry(const QWidget* w, const QString& text) { return w->objectName() + ": " + text; }

void check(QWidget* w, QStringList& cut) {
    // A widget that would stay hidden when its window is shown is skipped. The window itself is
    // always checked.
    if (!w->isVisibleTo(w->window()) && w != w->window()) return;
    if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
        if (!labelFits(l) || !insideParent(l)) cut << entry(l, l->text());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
        if (!buttonFits(b) || !insideParent(b)) cut << entry(b, b->text());
    }
}

} // namespace

QStringList cutTexts(QWidget* root) {
    QStringList cut;
    if (!root) return cut;
    check(root, cut);
    for (QWidget* w : root->findChildren<QWidget*>()) check(w, cut);
    return cut;
}

} // namespace testsupport
