// Secrets in memory: what held a typed password is overwritten, spare
// capacity included, and a password field keeps nothing of its entry.
#include "platform/secret.h"
#include "platform/text.h"
#include "platformui/qtprompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace platform;

namespace {

template <typename Unit>
bool allZero(const Unit* first, size_t count) {
    return std::all_of(first, first + count, [](Unit u) { return u == Unit(0); });
}

// Key presses as typing sends them to the focused field.
void typeInto(QWidget* field, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

}  // namespace

TEST(Secret, TheHolderOverwritesItsWholeBuffer) {
    // Shortened after typing, as backspace does: the spare capacity still
    // holds characters of the entry.
    std::string longText(64, 'p');
    longText.resize(10);
    std::string shortText = "Kagi";  // inside the string object itself
    for (std::string* s : {&longText, &shortText}) {
        const char* buffer = s->data();
        const size_t capacity = s->capacity();
        WipeSecret(*s);
        EXPECT_TRUE(s->empty());
        ASSERT_EQ(s->data(), buffer);
        EXPECT_TRUE(allZero(buffer, capacity));
    }

    QString text(40, u'鍵');
    text.chop(10);
    const QChar* units = text.constData();
    WipeSecret(text);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(text.constData(), units);
    EXPECT_TRUE(allZero(reinterpret_cast<const char16_t*>(units), 40));

    QByteArray bytes(40, 'p');
    bytes.remove(0, 5);  // leaves room before the first byte
    ASSERT_EQ(bytes.data_ptr().freeSpaceAtBegin(), 5);
    const char* start = bytes.constData() - 5;
    WipeSecret(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(allZero(start, 40));

    std::string guarded(64, 'g');
    const char* guardedBuffer = guarded.data();
    {
        const WipeOnExit wipe(guarded);
        EXPECT_EQ(guarded, std::string(64, 'g'));
    }
    EXPECT_TRUE(allZero(guardedBuffer, 64));
}

TEST(Secret, ACopySharedWithAnotherHolderIsOnlyLetGo) {
    const QString kept(40, u'p');
    QString copy = kept;
    WipeSecret(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(kept, QString(40, u'p'));

    QString unset;
    WipeSecret(unset);  // static empty data is nobody's to write
    EXPECT_TRUE(unset.isEmpty());
    EXPECT_EQ(SecretUtf8(QStringLiteral("鍵Kagi")), "鍵Kagi");
}

TEST(Secret, PasswordsCompareAsNamesDo) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"Kagi", "kAGI", true},
        {"Kagi", "Kagi ", false},
        {"", "", true},
        {"Straße", "STRASSE", true},
        {"Ωmega", "ωMEGA", true},
        {"\xE2\x84\xAA" "agi", "kagi", true},  // the Kelvin sign folds to k
        {"Caf\xC3\xA9", "CAFE\xCC\x81", true},  // composed and decomposed é
        {"鍵ｶｷﾞ", "鍵カギ", false},              // no compatibility mapping
        {"\xFF" "x", "\xFE" "X", true},          // each invalid byte reads as U+FFFD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretEqualsCI(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(EqualsCI(c.a, c.b), c.equal) << c.a << " / " << c.b;
    }
}

TEST(Secret, APasswordFieldKeepsNothingOfItsEntry) {
    QLineEdit field;
    field.setEchoMode(QLineEdit::Password);
    typeInto(&field, QStringLiteral("秘密pass"));
    ASSERT_EQ(field.text(), QStringLiteral("秘密pass"));
    EXPECT_EQ(TakePasswordEntry(&field), "秘密pass");
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_FALSE(field.isUndoAvailable());
    field.undo();
    EXPECT_TRUE(field.text().isEmpty());
}
