/*
 * Mimics a native pop-up button's key-value configuration on top of QComboBox and paints from the
 * result. NativeObject keeps typed property maps, answers selectors by name or in setter form, and
 * logs every message it accepts. SetupCocoaPopup walks a dotted key path through object getters,
 * then sends one setter carrying an integer or string value. PopupCocoa applies its three settings
 * once, on first show, and paintEvent draws the bezel, arrow and text from the stored properties,
 * which keep their defaults until then.
 */
#include "chrome/popupcocoa.h"

#include "platform/yield.h"

#include <QLinearGradient>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QPainterPath>

namespace chrome {

// ---------------------------------------------------------------------------
// Native object model

std::string NativeObject::propertyOfSetter(const std::string& selector) {
    // Derives the property a setter selector sets: "setBezelStyle:" gives "bezelStyle". "set:" is
    // too short, and "setA:b:" gives empty because a second colon appears.
    if (selector.size() < 5 || selector.compare(0, 3, "set") != 0 || selector.back() != ':') return {};
    std::string name = selector.substr(3, selector.size() - 4);
    if (name.empty() || name.find(':') != std::string::npos) return {};
    if (name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
    else return {};  // the letter after "set" is upper case in a setter
    return name;
}

bool NativeObject::respondsToSelector(const std::string& selector) const {
    if (selector.empty()) return false;
    if (ints_.count(selector) || strings_.count(selector) || objects_.count(selector)) return true;
    const std::string property = propertyOfSetter(selector);
    // The setter form counts only for integer and string properties, so an object property such as
    // cell can be read but never set.
    return !property.empty() && (ints_.count(property) || strings_.count(property));
}

NativeObject* NativeObject::sendObjectGetter(const std::string& selector) {
    // A name that is an integer or string property is accepted and logged but returns nullptr,
    // since only objects_ holds pointers.
    if (!respondsToSelector(selector)) return nullptr;
    messages_.push_back(selector);
    auto it = objects_.find(selector);
    return it == objects_.end() ? nullptr : it->second;
}

void NativeObject::sendInteger(const std::string& selector, int64_t value) {
    if (!respondsToSelector(selector)) return;
    messages_.push_back(selector);
    // A getter-form selector passes respondsToSelector, yet propertyOfSetter gives empty for it,
    // so the message is logged and no value changes.
    auto it = ints_.find(propertyOfSetter(selector));
    if (it != ints_.end()) it->second = value;
}

void NativeObject::sendString(const std::string& selector, const QString& value) {
    if (!respondsToSelector(selector)) return;
    messages_.push_back(selector);
    auto it = strings_.find(propertyOfSetter(selector));
    if (it != strings_.end()) it->second = value;
}

int64_t NativeObject::integerProperty(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

QString NativeObject::stringProperty(const std::string& name) const {
    auto it = strings_.find(name);
    return it == strings_.end() ? QString() : it->second;
}

NativePopUpButtonCell::NativePopUpButtonCell() : NativeObject("NSPopUpButtonCell") {
    addIntegerProperty("arrowPosition", 1);
}

NativePopUpButton::NativePopUpButton() : NativeObject("NSPopUpButton") {
    addIntegerProperty("bezelStyle", 1);
    addIntegerProperty("alignment", 4);
    addStringProperty("title", QString());
    // The getter "cell" hands out the address of the member cell, so setters sent through it
    // change this button's own cell.
    addObjectProperty("cell", &cell_);
}

// ---------------------------------------------------------------------------
// The control

PopupCocoa::PopupCocoa(QWidget* parent) : QComboBox(parent) {}

bool PopupCocoa::SetupCocoaPopup(PopupCocoa* control, const QString& keyPath, const QVariant& value) {
    if (!control) return false;
    NativeObject* obj = &control->native_;
    QStringList parts = keyPath.split(QLatin1Char('.'));
    // Each part but the last must be an object getter. For "cell.arrowPosition" the loop sends
    // cell and leaves "arrowPosition" for the setter.
    while (parts.size() > 1) {
        const std::string selector = parts.front().toStdString();
        if (selector.empty() || !obj->respondsToSelector(selector)) return false;
        obj = obj->sendObjectGetter(selector);
        if (!obj) return false;  // no object to send the rest to
        parts.removeFirst();
        platform::Yield();
    }
    QString name = parts.front();
    if (name.isEmpty()) return false;
    // A bare name becomes a setter by capitalising its first letter, so "alignment" becomes
    // "setAlignment:"; a name already in set...: form is sent as written.
    if (!(name.startsWith(QLatin1String("set"), Qt::CaseInsensitive) && name.endsWith(QLatin1Char(':'))))
        name = QLatin1String("set") + name.left(1).toUpper() + name.mid(1) + QLatin1Char(':');
    const std::string selector = name.toStdString();
    if (!obj->respondsToSelector(selector)) return false;
    // Only qlonglong, bool (sent as 1 or 0) and QString values are accepted. A plain int variant
    // falls to default and returns false, which is why Event_Open wraps its constants as
    // qlonglong.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        obj->sendInteger(selector, value.toLongLong());
        return true;
    case QMetaType::Bool:
        obj->sendInteger(selector, value.toBool() ? 1 : 0);
        return true;
    case QMetaType::QString:
        obj->sendString(selector, value.toString());
        return true;
    default:
        return false;
    }
}

void PopupCocoa::Event_Open() {
    // opened_ makes the setup run once, however often the control is shown.
    if (opened_) return;
    opened_ = true;
    SetupCocoaPopup(this, QStringLiteral("bezelStyle"), QVariant::fromValue<qlonglong>(PopupStyle));
    SetupCocoaPopup(this, QStringLiteral("cell.arrowPosition"), QVariant::fromValue<qlonglong>(ArrowPosition));
    SetupCocoaPopup(this, QStringLiteral("alignment"), QVariant::fromValue<qlonglong>(TextAlignment));
    update();
    emit Open();
}

void PopupCocoa::showEvent(QShowEvent* e) {
    if (!opened_) Event_Open();
    QComboBox::showEvent(e);
}

Qt::Alignment PopupCocoa::paintedTextAlignment() const {
    switch (native_.alignment()) {
    case 1: return Qt::AlignRight;
    case 2: return Qt::AlignHCenter;
    case 4: return layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    default: return Qt::AlignLeft;  // left; justified text on one line reads as left
    }
}

void PopupCocoa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so antialiasing draws it
    // sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // Bezel.
    const int64_t bezel = native_.bezelStyle();
    p.setPen(QPen(pal.color(group, QPalette::Mid), 1));
    if (bezel == 1) {  // rounded push button
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, pal.color(group, QPalette::Button).lighter(108));
        g.setColorAt(1, pal.color(group, QPalette::Button));
        p.setBrush(g);
        p.drawRoundedRect(r, 5, 5);
    } else if (bezel == 12) {  // rounded rectangle: an outline with round ends
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    } else {
        p.setBrush(pal.color(group, QPalette::Button));
        p.drawRoundedRect(r, 2, 2);
    }

    // Arrow.
    const QColor fg = pal.color(group, QPalette::ButtonText);
    const int64_t arrow = native_.cell().arrowPosition();
    // Only positions 1 and 2 reserve an 18-pixel arrow area; otherwise the text keeps an 8-pixel
    // right margin. For example, a 120-pixel control gives r from 0.5 to 119.5, an arrow area from
    // 101.5, and text from 8.5 to 101.5.
    const qreal arrowWidth = (arrow == 1 || arrow == 2) ? 18 : 0;
    const QRectF arrowRect(r.right() - arrowWidth, r.top(), arrowWidth, r.height());
    p.setPen(QPen(fg, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = arrowRect.center();
    if (arrow == 1) {  // up and down, at the centre
        const QPointF up[] = {{c.x() - 3, c.y() - 1.5}, {c.x(), c.y() - 4.5}, {c.x() + 3, c.y() - 1.5}};
        const QPointF down[] = {{c.x() - 3, c.y() + 1.5}, {c.x(), c.y() + 4.5}, {c.x() + 3, c.y() + 1.5}};
        p.drawPolyline(up, 3);
        p.drawPolyline(down, 3);
    } else if (arrow == 2) {  // one arrow pointing down, low in the bezel
        const QPointF down[] = {{c.x() - 3.5, c.y() - 0.5}, {c.x(), c.y() + 3}, {c.x() + 3.5, c.y() - 0.5}};
        p.drawPolyline(down, 3);
    }

    // Text.
    const QRectF textRect = r.adjusted(8, 0, -(arrowWidth > 0 ? arrowWidth : 8), 0);
    p.setPen(fg);
    p.setFont(font());
    const QString text = fontMetrics().elidedText(currentText(), Qt::ElideRight, int(textRect.width()));
    p.drawText(textRect, int(paintedTextAlignment() | Qt::AlignVCenter), text);
}

void PopupCocoa::wheelEvent(QWheelEvent* e) {
    // A scroll over the closed button goes to what lies behind it.
    e->ignore();
}

void PopupCocoa::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Navigation keys open the list instead of changing the selection in place.
        showPopup();
        e->accept();
        return;
    default: break;
    }
    // Printable characters other than space are ignored, so they reach the parent instead of
    // QComboBox's keyboard search; space and all other keys go to QComboBox.
    if (!e->text().isEmpty() && e->text().at(0).isPrint() && e->text() != " ") {
        e->ignore();
        return;
    }
    QComboBox::keyPressEvent(e);
}

} // namespace chrome
