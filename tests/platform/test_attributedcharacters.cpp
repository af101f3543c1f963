// A styled text's characters read alone are the characters of the full
// reading, in UTF-8, whatever shape the archive has; only damage inside the
// attributes (which the full reading refuses) lets them read where it does
// not.
#include "platform/attributedtext.h"
#include "platform/keyedarchive.h"
#include "support/applearchives.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

using testsupport::AppleArchive;

std::string_view bytesOf(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

std::optional<std::string> characters(const QByteArray& bytes) { return unarchiveAttributedCharacters(bytesOf(bytes)); }

// The full reading's characters in UTF-8.
std::optional<std::string> fullCharacters(const QByteArray& bytes) {
    const std::optional<AttributedText> text = unarchiveAttributedText(bytes);
    if (!text) return std::nullopt;
    return text->text().toStdString();
}

TextAttributes font(const char* name, double size, bool bold) {
    TextAttributes a;
    a.font = TextFont{QString::fromUtf8(name), size, bold, false, 16};
    return a;
}

std::vector<AttributedText> variedTexts() {
    TextAttributes red = font("Hiragino Kaku Gothic ProN W3", 14, true);
    red.color = TextColor::fromRgb8(200, 0, 0);
    TextAttributes linked = font("Osaka", 12, false);
    linked.link = QStringLiteral("https://例え.invalid/");
    linked.underline = 1;
    AttributedText runs(QStringLiteral("ページ 1 の本文です。\n大事なところは太字で。😀𠮷"), font("Osaka", 12, false));
    runs.setAttributes(3, 4, red);
    runs.setAttributes(12, 3, linked);
    AttributedText withAttachment(QStringLiteral("絵:"));
    withAttachment.append(AttributedText::attachment(QStringLiteral("/tmp/絵.png")));
    // The url link is kept as archived: only the full reading reads it.
    TextAttributes urlLink;
    urlLink.other = {{QStringLiteral("NSLink"),
                      ArchiveValue::object(QStringLiteral("NSURL"), {},
                                           {{QStringLiteral("NS.relative"),
                                             ArchiveValue::string(QStringLiteral("https://a.invalid/")), false}})}};
    const QChar lone[] = {QChar(u'a'), QChar(char16_t(0xD800)), QChar(u'b'), QChar(char16_t(0xDC00))};
    return {AttributedText(),
            AttributedText(QStringLiteral("plain ASCII, no attributes")),
            AttributedText(QString::fromUtf8("nul\0inside", 10), red),
            runs,
            withAttachment,
            AttributedText(QStringLiteral("リンク"), urlLink),
            AttributedText(QString(lone, 4), red)};
}

} // namespace

TEST(AttributedCharacters, AreTheFullReadingsCharactersForWhatOurWriterMakes) {
    for (const AttributedText& text : variedTexts())
        for (bool mutableClass : {false, true}) {
            const std::optional<QByteArray> bytes = archiveAttributedText(text, mutableClass);
            ASSERT_TRUE(bytes);
            const std::optional<std::string> read = characters(*bytes);
            ASSERT_TRUE(read) << text.text().toStdString();
            EXPECT_EQ(*read, text.text().toStdString()) << (mutableClass ? "mutable" : "");
        }
}

TEST(AttributedCharacters, AreTheFullReadingsCharactersForApplesArchives) {
    for (const char* name : {"NSAttributedString.archive", "NSMutableAttributedString.archive"}) {
        const QByteArray bytes = AppleArchive(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        ASSERT_TRUE(fullCharacters(bytes)) << name;
        EXPECT_EQ(characters(bytes), fullCharacters(bytes)) << name;
    }
}

TEST(AttributedCharacters, ALatinOneStringOfTheListReadsAsTheFullReadingReadsIt) {
    // The list keeps "text" in one byte a character: made "t\xE9xt", it is
    // Latin-1 to every reader of the list.
    QByteArray bytes = *archiveAttributedText(AttributedText(QStringLiteral("text"), font("Osaka", 12, false)));
    const qsizetype at = bytes.indexOf(QByteArrayLiteral("\x54text"));
    ASSERT_GE(at, 0);
    bytes[at + 2] = char(0xE9);
    ASSERT_EQ(fullCharacters(bytes), std::string("t\xC3\xA9xt"));
    EXPECT_EQ(characters(bytes), fullCharacters(bytes));
}

TEST(AttributedCharacters, WhatIsNoAttributedStringReadsAsNothing) {
    const QByteArray cases[] = {
        QByteArray(),
        QByteArrayLiteral("bplist00 but nothing more"),
        *archivedData(ArchiveValue::string(QStringLiteral("a string, not an attributed one"))),
        *archivedData(ArchiveValue::array({ArchiveValue::string(QStringLiteral("x"))})),
        *archivedData(ArchiveValue()),
    };
    for (const QByteArray& bytes : cases) EXPECT_FALSE(characters(bytes)) << bytes.toHex().toStdString();
}

TEST(AttributedCharacters, DamagedArchivesGiveTheFullReadingsCharactersWhereverItAnswers) {
    // Every byte of a few archives changed in turn: where the full reading
    // answers, the characters are its characters; where only the characters
    // answer, the damage lay in what they do not read. Nothing crashes.
    std::vector<QByteArray> archives{AppleArchive("NSAttributedString.archive"), AppleArchive("NSMutableAttributedString.archive")};
    const std::vector<AttributedText> texts = variedTexts();
    for (size_t i : {2u, 3u, 4u}) archives.push_back(*archiveAttributedText(texts[i], i == 4));
    int full = 0, charactersOnly = 0;
    for (const QByteArray& original : archives)
        for (qsizetype at = 0; at < original.size(); ++at)
            for (unsigned char change : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
                QByteArray bytes = original;
                bytes[at] = char(bytes[at] ^ change);
                const std::optional<std::string> read = characters(bytes);
                const std::optional<std::string> expected = fullCharacters(bytes);
                if (expected) {
                    ++full;
                    ASSERT_EQ(read, expected) << "byte " << at << " ^ " << int(change);
                } else if (read) {
                    ++charactersOnly;
                }
            }
    EXPECT_GT(full, 0);
    EXPECT_GT(charactersOnly, 0);
}
