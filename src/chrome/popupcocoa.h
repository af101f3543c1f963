#pragma once
// A pop-up menu that takes three appearance settings of the platform's
// pop-up button: bezel style, arrow position and text alignment. Each is set
// once, when the control opens on its window, by a key path on the control's
// native view, a small model of the native button and its cell that answers
// messages by name; the control paints what the model holds.
#include <QComboBox>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace chrome {

// A native object that answers messages named by selectors: a getter
// "name" and a setter "setName:" for each property it has.
class NativeObject {
public:
    explicit NativeObject(std::string className) : className_(std::move(className)) {}
    virtual ~NativeObject() = default;
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;

    const std::string& className() const { return className_; }
    // Selectors are compared exactly, letter case included.
    bool respondsToSelector(const std::string& selector) const;

    // A getter answering an object; nullptr when the answer is none.
    NativeObject* sendObjectGetter(const std::string& selector);
    // A setter with one integer or one string argument; a selector the
    // object does not answer does nothing. A string given to an integer
    // setter (or the reverse) is received but changes nothing.
    void sendInteger(const std::string& selector, int64_t value);
    void sendString(const std::string& selector, const QString& value);

    int64_t integerProperty(const std::string& name) const;
    QString stringProperty(const std::string& name) const;

    // The selectors received by the send functions, in order.
    const std::vector<std::string>& receivedMessages() const { return messages_; }
    void clearReceivedMessages() { messages_.clear(); }

protected:
    void addIntegerProperty(const std::string& name, int64_t initial) { ints_[name] = initial; }
    void addStringProperty(const std::string& name, const QString& initial) { strings_[name] = initial; }
    void addObjectProperty(const std::string& name, NativeObject* object) { objects_[name] = object; }

private:
    // "setName:" -> "name"; "" when the selector is no setter.
    static std::string propertyOfSetter(const std::string& selector);

    std::string className_;
    std::map<std::string, int64_t> ints_;
    std::map<std::string, QString> strings_;
    std::map<std::string, NativeObject*> objects_;
    std::vector<std::string> messages_;
};

// The pop-up button's cell: the arrow position (0 none, 1 centre, 2 bottom).
class NativePopUpButtonCell : public NativeObject {
public:
    NativePopUpButtonCell();
    int64_t arrowPosition() const { return integerProperty("arrowPosition"); }
};

// The pop-up button: bezel style (1 rounded push button, 12 rounded
// rectangle, ...), text alignment (0 left, 1 right, 2 centred, 3 justified,
// 4 natural), title, and its cell.
class NativePopUpButton : public NativeObject {
public:
    NativePopUpButton();
    int64_t bezelStyle() const { return integerProperty("bezelStyle"); }
    int64_t alignment() const { return integerProperty("alignment"); }
    NativePopUpButtonCell& cell() { return cell_; }
    const NativePopUpButtonCell& cell() const { return cell_; }

private:
    NativePopUpButtonCell cell_;
};

class PopupCocoa : public QComboBox {
    Q_OBJECT
public:
    explicit PopupCocoa(QWidget* parent = nullptr);

    // Set in the window's design, before the control opens.
    int64_t PopupStyle = 1;      // "bezelStyle"
    int64_t ArrowPosition = 2;   // "cell.arrowPosition"
    int64_t TextAlignment = 2;   // "alignment"

    // Sets the native property named by keyPath on the control's native view:
    // every part but the last is a getter sent in turn ("cell" gives the
    // button's cell); the last names the setter ("alignment" -> "setAlignment:",
    // a part already of the form "set...:" is used as it is). A 64-bit integer
    // or a Boolean is sent as an integer, a string as a string; true when the
    // value was sent. Anything the view does not answer, an empty part, or a
    // value of another kind (a 32-bit integer, a double, nothing, ...) sends
    // nothing and gives false.
    static bool SetupCocoaPopup(PopupCocoa* control, const QString& keyPath, const QVariant& value);

    // Applies the three settings (each result ignored) and then raises Open.
    // Runs once; the control's first showing runs it if nobody did before.
    void Event_Open();
    bool isOpened() const { return opened_; }

    NativePopUpButton& nativeView() { return native_; }
    const NativePopUpButton& nativeView() const { return native_; }

    // How the painting places the text for the native alignment.
    Qt::Alignment paintedTextAlignment() const;

signals:
    void Open();

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The choice changes only when the user picks a row of the open menu:
    // the wheel does nothing here, the arrow keys open the menu, and typed
    // letters choose nothing while it is closed.
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    NativePopUpButton native_;
    bool opened_ = false;
};

} // namespace chrome
