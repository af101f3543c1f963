#include "foundation/textenco.h"

#include "support/encodingcases.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

const std::string kJapanese = "今日は「晴れ」です。カタカナ、ひらがな、漢字、ＡＢＣ、ー・123 abc";

std::string utf8To(const std::string& text, const std::string& enc) {
    return TextEnco::gEncText(text, "UTF-8", enc);
}

} // namespace

TEST(TextEncoConversion, EveryNamedEncodingRoundTripsJapaneseText) {
    for (const char* name : {"Shift-JIS", "UTF-8", "UTF-16", "EUC", "JIS", "デフォルト"}) {
        std::string bytes = utf8To(kJapanese, name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(TextEnco::gEncText(bytes, name, "UTF-8"), kJapanese) << name;
        // Between two legacy encodings as well.
        EXPECT_EQ(TextEnco::gEncText(TextEnco::gEncText(bytes, name, "EUC"), "EUC", "UTF-8"), kJapanese)
            << name;
    }
}

TEST(TextEncoConversion, BytesOfEachEncoding) {
    // "あ漢" in each encoding, checked by hand against the code tables.
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Shift-JIS", "\x82\xA0\x8A\xBF"s},
        {"EUC", "\xA4\xA2\xB4\xC1"s},
        {"JIS", "\x1B$B$\"4A\x1B(B"s},
        {"UTF-16", "\x30\x42\x6F\x22"s},  // big-endian, no byte-order mark
        {"UTF-8", "\xE3\x81\x82\xE6\xBC\xA2"s},
        {"デフォルト", "\xE3\x81\x82\xE6\xBC\xA2"s},
        {"shift-jis", "\x82\xA0\x8A\xBF"s},  // names ignore case
        {"utf-16", "\x30\x42\x6F\x22"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8To("あ漢", c.name), c.bytes) << c.name;
        EXPECT_EQ(TextEnco::gEncText(c.bytes, c.name, "UTF-8"), "あ漢") << c.name;
    }
    // Code page 932 extensions: circled digits and NEC/IBM kanji.
    EXPECT_EQ(utf8To("①髙", "Shift-JIS"), "\x87\x40\xFB\xFC"s);
}

TEST(TextEncoConversion, SameInternetNameLeavesTheBytesAlone) {
    std::string invalid = "\xFF\xFEnot utf-8 \x82\xA0"s;
    EXPECT_EQ(TextEnco::gEncText(invalid, "UTF-8", "UTF-8"), invalid);
    EXPECT_EQ(TextEnco::gEncText(invalid, "Shift-JIS", "Shift-JIS"), invalid);
    EXPECT_EQ(TextEnco::gEncText(invalid, "UTF-16", "utf-16"), invalid);
    // "デフォルト" and any unknown name stand for UTF-8, the default.
    EXPECT_EQ(TextEnco::gEncText(invalid, "デフォルト", "UTF-8"), invalid);
    EXPECT_EQ(TextEnco::gEncText(invalid, "Shift_JIS", "UTF-8"), invalid);  // not a table name
    EXPECT_EQ(TextEnco::gEncText(invalid, "MacJapanese", "デフォルト"), invalid);
    EXPECT_EQ(TextEnco::gInternetName("Shift_JIS"), "UTF-8");
    EXPECT_EQ(TextEnco::gInternetName("SHIFT-JIS"), "Shift_JIS");
    EXPECT_EQ(TextEnco::gInternetName("EUC"), "EUC-JP");
    EXPECT_EQ(TextEnco::gInternetName("JIS"), "ISO-2022-JP");
    // An unknown name as the target is UTF-8 too: Shift-JIS is converted.
    EXPECT_EQ(TextEnco::gEncText("\x82\xA0"s, "Shift-JIS", "Unicode"), "あ");
}

TEST(TextEncoConversion, Utf16HonoursAByteOrderMark) {
    EXPECT_EQ(TextEnco::gEncText("\xFE\xFF\x30\x42\x00\x41"s, "UTF-16", "UTF-8"), "あA");
    EXPECT_EQ(TextEnco::gEncText("\xFF\xFE\x42\x30\x41\x00"s, "UTF-16", "UTF-8"), "あA");
    EXPECT_EQ(TextEnco::gEncText("\x30\x42\x00\x41"s, "UTF-16", "UTF-8"), "あA");
    // Characters beyond the BMP travel as surrogate pairs.
    EXPECT_EQ(utf8To("a😀", "UTF-16"), "\x00\x61\xD8\x3D\xDE\x00"s);
    EXPECT_EQ(TextEnco::gEncText("\x00\x61\xD8\x3D\xDE\x00"s, "UTF-16", "UTF-8"), "a😀");
    // A UTF-8 byte-order mark is no character of the text.
    EXPECT_EQ(TextEnco::gEncText("\xEF\xBB\xBF\xE3\x81\x82"s, "UTF-8", "Shift-JIS"), "\x82\xA0"s);
}

TEST(TextEncoConversion, InvalidBytesBecomeReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct {
        const char* from;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"Shift-JIS", "\x82\xA0\xFF"s + "A"s, "あ" + r + "A"},
        {"Shift-JIS", "\x82\xA0\x82"s, "あ" + r},                 // cut in the middle of a character
        {"EUC", "\xA4\xA2\xA4"s, "あ" + r},
        {"UTF-16", "\xD8\x00\x00\x41"s, r + "A"},                 // lone high surrogate
        {"UTF-16", "\xDC\x00\x30\x42"s, r + "あ"},                // lone low surrogate
        {"UTF-16", "\x30\x42\x00"s, "あ" + r},                    // odd byte at the end
        {"JIS", "\x1B$B$\"\x1B(Bx\x1B$B$"s, "あx" + r},
        {"UTF-8", "\xE3\x81\x41"s, r + "A"},                      // to Shift-JIS below
    };
    for (const auto& c : cases) {
        if (std::string(c.from) == "UTF-8") {
            EXPECT_EQ(TextEnco::gEncText(c.bytes, c.from, "UTF-16"), "\xFF\xFD\x00\x41"s);
            continue;
        }
        EXPECT_EQ(TextEnco::gEncText(c.bytes, c.from, "UTF-8"), c.utf8) << c.from;
    }
}

TEST(TextEncoConversion, CharactersTheTargetCannotHoldBecomeQuestionMarks) {
    EXPECT_EQ(utf8To("a😀b", "Shift-JIS"), "a?b");
    EXPECT_EQ(utf8To("a😀b", "EUC"), "a?b");
    EXPECT_EQ(utf8To("a😀b", "JIS"), "a?b");
}

TEST(TextEncoConversion, HalfWidthKatakanaBecomeFullWidthInJis) {
    std::string jis = utf8To("ﾃﾞｰﾀ ﾊﾟｽ｡", "JIS");
    EXPECT_EQ(jis.find('\x0E'), std::string::npos);  // no shift-out
    EXPECT_EQ(TextEnco::gEncText(jis, "JIS", "UTF-8"), "データ パス。");
    // Reading keeps half-width katakana designated with ESC ( I.
    EXPECT_EQ(TextEnco::gEncText("\x1B(I12\x1B(B"s, "JIS", "UTF-8"), "ｱｲ");
}

TEST(TextEncoGuess, ProgramNamesOfTheGuess) {
    struct {
        std::string bytes;
        const char* name;
    } cases[] = {
        {utf8To("日本語のテキスト", "Shift-JIS"), "Shift-JIS"},
        {utf8To("日本語のテキスト", "UTF-8"), "UTF-8"},
        {"\xFE\xFF" + utf8To("日本語のテキスト", "UTF-16"), "UTF-16"},
        {utf8To("日本語のテキスト", "EUC"), "デフォルト"},  // EUC-JP has no program name here
        {utf8To("日本語のテキスト", "JIS"), "デフォルト"},
        {"", "デフォルト"},                                   // nothing to guess from
        {"plain ASCII", "UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEnco::gEncTextGetEnc(c.bytes), c.name) << c.name;
}

TEST(TextEncoGuess, AutoConvertsFromTheGuessedEncoding) {
    EXPECT_EQ(TextEnco::gEncText(utf8To(kJapanese, "Shift-JIS"), "Auto", "UTF-8"), kJapanese);
    EXPECT_EQ(TextEnco::gEncText("\xFF\xFE" + std::string("\x42\x30", 2), "auto", "UTF-8"), "あ");
    EXPECT_EQ(TextEnco::gEncText(kJapanese, "Auto", "Shift-JIS"), utf8To(kJapanese, "Shift-JIS"));
}

TEST(TextEncoGuess, Utf8AltConvertsShiftJisAndUtf16Only) {
    const std::string font = "ヒラギノ角ゴ ProN W3";
    EXPECT_EQ(TextEnco::gEncUTF8alt(utf8To(font, "Shift-JIS"), "Shift_JIS"), font);
    EXPECT_EQ(TextEnco::gEncUTF8alt(font, "Shift_JIS"), font);
    EXPECT_EQ(TextEnco::gEncUTF8alt("\xFE\xFF" + utf8To(font, "UTF-16"), "Shift_JIS"), font);
    // EUC-JP is neither: the bytes come back as they are.
    std::string euc = utf8To(font, "EUC");
    EXPECT_EQ(TextEnco::gEncUTF8alt(euc, "Shift_JIS"), euc);
    // The fallback stands in when nothing fits.
    EXPECT_EQ(TextEnco::gEncUTF8alt("", "Shift_JIS"), "");
    // UTF-16 little-endian without a mark is converted as well.
    std::string little;
    for (size_t i = 0; i + 1 < utf8To(font, "UTF-16").size(); i += 2) {
        const std::string big = utf8To(font, "UTF-16");
        little += big.substr(i + 1, 1) + big.substr(i, 1);
    }
    ASSERT_EQ(TextEnco::GuessJapaneseEncoding(little), "UTF-16LE");
    EXPECT_EQ(TextEnco::gEncUTF8alt(little, "Shift_JIS"), font);
}

TEST(TextEncoGuess, DefUtf8KeepsEveryByte) {
    std::string invalid = "\x82\xA0\xFF\x00z"s;
    EXPECT_EQ(TextEnco::gEncDefUTF8(invalid), invalid);
}

// Japanese samples in every encoding, short ones included. Each row gives the
// guess for its bytes in Shift-JIS, EUC-JP, ISO-2022-JP, UTF-8, UTF-16 with a
// byte-order mark and UTF-16 big-endian without one.
TEST(TextEncoGuess, JapaneseSamplesInEveryEncoding) {
    struct Row {
        const char* text;
        const char* utf16NoMark;  // the guess for UTF-16 without a mark
    };
    const Row rows[] = {
        // Font names.
        {"ヒラギノ角ゴ ProN W3", "UTF-16"},
        {"ＭＳ ゴシック", "UTF-16"},
        {"中ゴシックＢＢＢ", "UTF-16"},
        {"細明朝体", "UTF-16"},
        {"明朝", "UTF-16"},
        // One word of kana or kanji.
        {"ひらがな", "UTF-16"},
        {"カタカナ", "UTF-16"},
        {"メモ", "UTF-16"},
        {"ア", "UTF-16"},
        {"日本語", "UTF-16"},
        {"東京", "UTF-16"},
        {"会議", "UTF-16"},
        {"予定", "UTF-16"},
        {"誕生日", "UTF-16"},
        {"新規書類", "UTF-16"},
        // Half-width katakana (ISO-2022-JP carries them full-width).
        {"ﾊﾝｶｸｶﾀｶﾅ ﾃｽﾄ", "UTF-16"},
        {"ﾃﾞｰﾀﾍﾞｰｽ", "UTF-16"},
        {"ｷｬﾝｾﾙ", "UTF-16"},
        {"ﾌｧｲﾙ", "UTF-16"},
        {"ｶﾀｶﾅ", "UTF-16"},
        {"ﾒﾓ", "UTF-16"},
        // A sentence and a line of a card text.
        {"今日は良い天気です。明日も晴れるでしょう。", "UTF-16"},
        {"【予定】14:00 打ち合わせ（会議室Ａ）", "UTF-16"},
        // Its UTF-16 bytes are all ASCII: "0B", "o\"[W", "[W".
        {"あ", "UTF-8"},
        {"漢字", "UTF-8"},
        {"字", "UTF-8"},
    };
    for (const Row& r : rows) {
        const std::string t = r.text;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding(utf8To(t, "Shift-JIS")), "Shift_JIS") << t;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding(utf8To(t, "EUC")), "EUC-JP") << t;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding(utf8To(t, "JIS")), "ISO-2022-JP") << t;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding(t), "UTF-8") << t;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding("\xFE\xFF" + utf8To(t, "UTF-16")), "UTF-16") << t;
        EXPECT_EQ(TextEnco::GuessJapaneseEncoding(utf8To(t, "UTF-16")), r.utf16NoMark) << t;
    }
}

TEST(TextEncoGuess, AsciiMarksAndDamagedText) {
    struct {
        std::string bytes;
        const char* guess;
    } cases[] = {
        {"Osaka", "UTF-8"},
        {"Hello, world\r\n", "UTF-8"},
        {"", ""},
        {"\xEF\xBB\xBF" "abc", "UTF-8"},
        {"\xFF\xFE" "a\0"s, "UTF-16"},
        {"\0O\0s\0a\0k\0a"s, "UTF-16"},     // big-endian ASCII without a mark
        {"O\0s\0a\0k\0a\0"s, "UTF-16LE"},   // little-endian without a mark
        {"\x1B$B$\"\x1B(B"s, "ISO-2022-JP"},
        // Shift-JIS cut in the middle of its last character, or with one bad byte.
        {"\x82\xA0\x82\xA2\x82"s, "Shift_JIS"},
        {"\x82\xA0\x82\xA2\x82\xA4\x82\xA6\xFF\x82\xA8\x82\xA9\x82\xAB"s, "Shift_JIS"},
        {"\xE3\x81\x82\xE3\x81"s, "UTF-8"},
        // Latin text in UTF-8 stays UTF-8 even where it also reads as
        // half-width katakana.
        {"café", "UTF-8"},
        {"Müller", "UTF-8"},
        // So do signs and words of Greek or Cyrillic letters, whose
        // Shift-JIS or EUC-JP readings score higher ("25ﾂｰC").
        {"Temp 25°C ±2", "UTF-8"},
        {"¥500", "UTF-8"},
        {"niño", "UTF-8"},
        {"Καλημέρα κόσμε", "UTF-8"},
        {"Привет, мир", "UTF-8"},
        // A letter standing alone is as likely half-width katakana: "ﾃｨ".
        {"è", "Shift_JIS"},
        // Two-byte UTF-8 that no writer writes: Latin Extended-B letters
        // (EUC-JP "半年"), combining marks after no letter ("命名"), a Latin
        // word without ASCII letters ("町長"), IPA and a modifier letter
        // ("分担", "平年"), a Cyrillic word without a vowel (Shift JIS "ﾐｽﾐｽ").
        {"\xC8\xBE\xC7\xAF", "EUC-JP"},
        {"\xCC\xBF\xCC\xBE", "EUC-JP"},
        {"\xC4\xAE\xC4\xB9", "EUC-JP"},
        {"\xCA\xAC\xC3\xB4", "EUC-JP"},
        {"\xCA\xBF\xC7\xAF", "EUC-JP"},
        {"\xD0\xBD\xD0\xBD", "Shift_JIS"},
        // What alphabets of today write of Latin Extended-B, and a mark on
        // a letter: Romanian, Azerbaijani, a decomposed "é".
        {"Mulțumesc", "UTF-8"},
        {"Xahiş edirəm", "UTF-8"},
        {"Cafe\xCC\x81", "UTF-8"},
        // Letters that living languages write beyond those lists
        // (Vietnamese ư ơ), formulas of Greek and Latin letters, and the
        // micro sign, a sign of every language.
        {"M\xC6\xB0" "a", "UTF-8"},
        {"C\xC6\xA1m", "UTF-8"},
        {"\xCE\x94t = 5 s", "UTF-8"},
        {"25 \xC2\xB5m \xC2\xB1 0,5", "UTF-8"},
        // Half-width katakana inside a word of kanji is no Japanese text:
        // the UTF-8 "会議" read as Shift JIS.
        {"\xE4\xBC\x9A\xE8\xAD\xB0", "UTF-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEnco::GuessJapaneseEncoding(c.bytes), c.guess) << c.bytes;
}

// Long texts are guessed from a window of them. Each row is repeated to well
// beyond the window; the pad in front moves the window's end through the
// bytes of the characters, and a character cut there counts against no
// reading. A text whose first 64 KB are ASCII is guessed from its Japanese
// part.
TEST(TextEncoGuess, LongTextsAreGuessedFromAWindowWhereverItsEndCuts) {
    // No ASCII: UTF-16 without a mark then holds no zero byte either.
    const std::string sentence = "今日は良い天気です。明日も晴れるでしょう。🌸ﾃﾞｰﾀ";
    struct Row {
        const char* encoding;
        const char* guess;
    } rows[] = {{"Shift-JIS", "Shift_JIS"}, {"EUC", "EUC-JP"}, {"UTF-8", "UTF-8"}, {"UTF-16", "UTF-16"}};
    for (const Row& r : rows) {
        const bool utf16 = std::string(r.encoding) == "UTF-16";
        const std::string unit = utf8To(sentence, r.encoding);
        std::string body;
        while (body.size() < 200000) body += unit;
        for (size_t pad = 0; pad < 6; ++pad) {
            // UTF-16 is padded by whole characters, the others by bytes.
            std::string padded;
            for (size_t k = 0; k < pad; ++k) padded += utf16 ? utf8To("あ", "UTF-16") : std::string("a");
            EXPECT_EQ(TextEnco::GuessJapaneseEncoding(padded + body), r.guess) << r.encoding << " pad " << pad;
        }
        if (!utf16)
            EXPECT_EQ(TextEnco::GuessJapaneseEncoding(std::string(100001, 'a') + "\n" + body), r.guess) << r.encoding;
    }
}

// ---- Doubts about a chosen encoding -------------------------------------------------

TEST(TextEncoDoubt, ACleanReadingInAnEncodingTheGuessAgreesWithRaisesNoDoubt) {
    for (const std::string& text : {kJapanese + "\n二行目", std::string("会議室\t場所\n東京本社\t場所\n山田さん\t人\n")}) {
        for (const testsupport::EncodingCase& c : testsupport::EncodingCases(text)) {
            SCOPED_TRACE(c.label + " / " + text);
            const std::optional<TextEnco::EncodingDoubt> doubt =
                TextEnco::DoubtAboutEncoding(c.bytes, testsupport::kPanelRowEncodings[size_t(c.row)]);
            ASSERT_EQ(doubt.has_value(), c.told);
            if (doubt) EXPECT_EQ(doubt->likely, c.likely);
        }
    }
}

TEST(TextEncoDoubt, BytesAnEncodingDoesNotDefineAreNoCleanReading) {
    const struct {
        std::string bytes;
        const char* name;
        bool clean;
    } cases[] = {
        {"", "UTF-8", true},
        {"", "UTF-16", true},
        {"ascii", "Shift-JIS", true},
        {"\xE3\x81\x82", "UTF-8", true},
        {"\xE3\x81", "UTF-8", false},          // cut inside a character
        {"\xEF\xBB\xBF\xE3\x81\x82", "UTF-8", true},
        {"\x82\xA0", "Shift-JIS", true},
        {"\x82", "Shift-JIS", false},
        {"\xA4\xA2", "EUC", true},
        {"\xA4", "EUC", false},
        {"\x30\x42", "UTF-16", true},
        {"\x30\x42\x30", "UTF-16", false},     // an odd last byte
        {"\xD8\x00\x00\x41"s, "UTF-16", false},  // a lone high surrogate
        {"\x00\xD8"s, "UTF-16LE", false},
        {"\x42\x30", "UTF-16LE", true},
    };
    for (const auto& c : cases) EXPECT_EQ(TextEnco::ReadsCleanly(c.bytes, c.name), c.clean) << c.name;
    // Little-endian UTF-16 reads and writes in its own order, a mark honoured.
    EXPECT_EQ(TextEnco::gEncText("\x42\x30\x22\x6F", "UTF-16LE", "UTF-8"), "あ漢");
    EXPECT_EQ(TextEnco::gEncText("\xFE\xFF\x30\x42", "UTF-16LE", "UTF-8"), "あ");
    EXPECT_EQ(TextEnco::gEncText("あ漢", "UTF-8", "UTF-16LE"), "\x42\x30\x22\x6F");
}

// What the question's default opens for each text through each row, and
// what its other buttons offer: the row's reading where it is a text, else
// the text as written.
TEST(TextEncoDoubt, TheDefaultAnswerOpensEachTextAsWritten) {
    const std::string japanese = "会議室の予定です。\n";
    for (const testsupport::ReturnCase& c : testsupport::ReturnCases(japanese)) {
        SCOPED_TRACE(c.label);
        const std::string& chosen = testsupport::kPanelRowEncodings[size_t(c.row)];
        const std::optional<TextEnco::EncodingDoubt> doubt = TextEnco::DoubtAboutEncoding(c.bytes, chosen);
        ASSERT_EQ(doubt.has_value(), c.asked);
        const std::string byDefault = !doubt || doubt->offered.empty() ? chosen : doubt->offered.front();
        EXPECT_EQ(byDefault, c.byDefault);
        if (doubt && !doubt->offered.empty())
            EXPECT_EQ(std::vector<std::string>(doubt->offered.begin() + 1, doubt->offered.end()), c.otherButtons);
        EXPECT_EQ(TextEnco::gEncText(c.bytes, byDefault, "UTF-8"), c.opened);
    }
    // The table holds clean readings the guess weighs: EUC-JP through the
    // Shift JIS row, UTF-8 through the UTF-16 row.
    EXPECT_TRUE(TextEnco::ReadsCleanly(TextEnco::gEncText(japanese, "UTF-8", "EUC"), "Shift-JIS"));
    EXPECT_TRUE(TextEnco::ReadsCleanly(japanese, "UTF-16"));
}
