/*
 * Checks that DirectTextWriter::write gives, byte for byte, what the generic archiver writes for
 * the same text in both class flavours. Texts come from a seeded generator drawing on small pools,
 * so fonts, colours and whole attribute sets repeat as shared objects. Words and font names equal
 * to `NSFont` and `$null` make strings that also appear as archive keys or markers. Where an
 * attribute is kept as an archived value, the direct writer gives nothing, while
 * `archiveAttributedText` still writes the generic bytes.
 */
#include "platform/directtextwriter.h"
#include "platform/keyedarchive.h"

#include <gtest/gtest.h>

#include <random>

using namespace platform;

namespace {

// What the generic archiver writes for the same text.
QByteArray generic(const AttributedText& text, bool mutableClass) {
    return *archivedData(ArchiveValue::attributedText(text, mutableClass));
}

// Attribute sets drawn from small pools, so that fonts, colours, styles,
// links and whole sets repeat within a text as they do in documents.
TextAttributes randomAttributes(std::mt19937& random) {
    // `pick(n)` gives a number from 0 to n-1 by taking the generator's output modulo n.
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    TextAttributes a;
    // About four in five attribute sets get a font.
    if (pick(5) != 0) {
        const char* names[] = {"HiraginoSans-W3", "Helvetica", "Osaka", "NSFont", "$null"};
        // The size is 10 to 13, plus 0.5 half the time; for example, drawing 2 and then 1 gives
        // 12.5.
        a.font = TextFont{QString::fromUtf8(names[pick(5)]), double(10 + pick(4)) + (pick(2) ? 0.5 : 0.0),
                          pick(2) == 0, pick(3) == 0, pick(4) == 0 ? 0 : 16};
    }
    if (pick(3) == 0) a.underline = pick(3);
    if (pick(2) == 0) {
        const TextColor colors[] = {TextColor::blackColor(), TextColor::blueColor(), TextColor{0.5, 0.5, 0.5, 1.0},
                                    TextColor::fromRgb8(200, 0, 0), TextColor::fromRgb8(10, 20, 30, 128),
                                    TextColor{1.0 / 3, 1.0 / 3, 1.0 / 3, 0.25}};
        a.color = colors[pick(6)];
    }
    if (pick(2) == 0) a.paragraphStyle = ParagraphStyle{pick(2) ? 4 : 3};
    if (pick(6) == 0) a.link = pick(2) ? QStringLiteral("https://例え.invalid/") : QStringLiteral("abc");
    // An attachment path may be an empty QString, which tests the empty-path form alongside a real
    // path.
    if (pick(8) == 0) a.attachmentPath = pick(2) ? QStringLiteral("/tmp/絵.png") : QString();
    return a;
}

AttributedText randomText(std::mt19937& random) {
    const QString words[] = {QStringLiteral("abc"), QString::fromUtf8("ページの本文"), QString::fromUtf8("𠮷野家"),
                             QStringLiteral("\n"), QStringLiteral("NSFont"), QStringLiteral("$null")};
    AttributedText text;
    // A text has 0 to 6 runs, so about one text in seven is empty.
    const int runs = int(random() % 7);
    for (int i = 0; i < runs; ++i) text.append(AttributedText(words[random() % 6], randomAttributes(random)));
    return text;
}

}  // namespace

TEST(DirectTextWriter, WritesTheGenericArchiversBytes) {
    // The fixed seed makes the 400 texts the same on every run, so the index a failure prints
    // reproduces it.
    std::mt19937 random(21);
    for (int i = 0; i < 400; ++i) {
        const AttributedText text = randomText(random);
        for (bool mutableClass : {false, true}) {
            const auto bytes = DirectTextWriter::write(text, mutableClass);
            ASSERT_TRUE(bytes) << i;
            // ASSERT stops at the first mismatch and reports the index and text that produced it.
            ASSERT_EQ(*bytes, generic(text, mutableClass)) << "text " << i << ": " << text.text().toStdString();
            ASSERT_EQ(*unarchiveAttributedText(*bytes), text) << i;
        }
    }
    // Plain texts, the empty text and one with no attributes at all.
    for (const AttributedText& text : {AttributedText(), AttributedText(QStringLiteral("plain")),
                                       AttributedText(QStringLiteral("$null"), TextAttributes())})
        EXPECT_EQ(*DirectTextWriter::write(text, false), generic(text, false)) << text.text().toStdString();
}

TEST(DirectTextWriter, LeavesAttributesKeptAsArchivedToTheGenericArchiver) {
    TextAttributes kept;
    kept.other = {{QStringLiteral("NSKern"), ArchiveValue::real(1.5)}};
    AttributedText text(QStringLiteral("ab"));
    // Only the second character carries the kept attribute, which is enough for the direct writer
    // to decline the whole text.
    text.setAttributes(1, 1, kept);
    EXPECT_FALSE(DirectTextWriter::write(text, false));
    const auto bytes = archiveAttributedText(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, generic(text, false));
    EXPECT_EQ(*unarchiveAttributedText(*bytes), text);
}
