// Texts converted to UTF-8 into a buffer of the caller's are the bytes
// QString::toUtf8 makes of them, lone surrogates included.
#include "platform/utf8.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>

using platform::AppendUtf8;

TEST(Utf8, TextsOfEveryKindOfUnitAreWhatToUtf8Makes) {
    const char16_t pieces[][3] = {u"a", u"\u00E9", u"\u3042", u"\uFFFF", u"\U0001F600", u"\U00010000", u"\0",
                                  {0xD800, 0}, {0xDC00, 0}, {0xDBFF, 0}, u"\u07FF", u"\u0800", u"\t"};
    std::mt19937 random(61);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i) {
            const char16_t* piece = pieces[random() % std::size(pieces)];
            text.append(piece[0] == 0 ? QString(QChar(u'\0')) : QString::fromUtf16(piece));
        }
        std::string out = "kept:";
        AppendUtf8(out, text);
        ASSERT_EQ(out, "kept:" + text.toStdString()) << round;
    }
}

TEST(Utf8, ALoneSurrogateLeavesTheBufferAsItWasForQtToConvert) {
    const QString lone = QStringLiteral("ab") + QChar(char16_t(0xDC01));
    std::string out = "x";
    EXPECT_FALSE(AppendUtf8(out, size_t(lone.size()), [&](size_t i) { return lone[qsizetype(i)].unicode(); }));
    EXPECT_EQ(out, "x");
    char buffer[9];
    EXPECT_FALSE(platform::Utf8Into(buffer, size_t(lone.size()), [&](size_t i) { return lone[qsizetype(i)].unicode(); }));
    EXPECT_EQ(platform::Utf8Into(buffer, lone), size_t(lone.toUtf8().size()));
}

// Bytes that ReadsBackAsIs passes come back from Qt unchanged, boundary
// forms, overlong forms, surrogates and cut sequences among them; bytes that
// are UTF-8 pass unless they hold U+FFFD or start with a byte-order mark.
TEST(Utf8, WhatReadsBackAsIsComesBackFromQtUnchanged) {
    const char* pieces[] = {"a",         "\t",           "\xC2\x80",     "\xDF\xBF",         "\xC0\x80",
                            "\xC1\xBF",  "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF",     "\xED\xA0\x80",
                            "\xEF\xBF\xBF", "\xE3\x81",  "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF",
                            "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\x80", "\xFF", "\xC2", "\xE3\x81\x82",
                            "\xEF\xBB\xBF", "\xEF\xBF\xBD", ""};
    std::mt19937 random(3629);
    int passed = 0, backWithout = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes;
        const int length = int(random() % 6);
        for (int i = 0; i < length; ++i) bytes += pieces[random() % std::size(pieces)];
        const QString text = QString::fromStdString(bytes);
        const bool back = text.toStdString() == bytes;
        const bool passes = platform::ReadsBackAsIs(bytes, text);
        if (passes) ASSERT_TRUE(back) << round << " " << testing::PrintToString(bytes);
        if (back && !passes) {
            // Only the two cases it leaves out for certain.
            ASSERT_TRUE(bytes.find("\xEF\xBF\xBD") != std::string::npos) << round;
            ++backWithout;
        }
        passed += passes;
    }
    EXPECT_GT(passed, 2000);
    EXPECT_GT(backWithout, 0);
    EXPECT_FALSE(platform::ReadsBackAsIs("\xEF\xBB\xBF" "a", QStringLiteral("a")));
}
