#pragma once
// Texts in each encoding the open panel offers (and a few the panel does
// not), each read through each row of the panel: whether the reading is told
// and which encoding the question offers. Shared by the tests of the
// windows that read chosen text files, and of the check beneath them.
#include "foundation/textenco.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// The panel's rows, by TextEnco's names.
inline const std::vector<std::string> kPanelRowEncodings = {"UTF-8", "UTF-16", "Shift-JIS", "EUC"};

struct EncodingCase {
    std::string label;
    std::string bytes;
    int row;             // the panel row chosen
    std::string likely;  // the encoding offered; "" when the reading is not told or none is offered
    bool told;           // a question comes
    std::string title;   // how the question names the offered encoding ("" for none)
};

// Every text written in each encoding of the panel, read through every row,
// then the texts that read cleanly through rows other than their own.
// `utf8` should be Japanese text of some length, with an ASCII line end.
inline std::vector<EncodingCase> EncodingCases(const std::string& utf8) {
    const std::vector<std::string> titles = {"Unicode（UTF-8）", "Unicode（UTF-16）", "日本語（Shift JIS）", "日本語（EUC）"};
    std::vector<EncodingCase> cases;
    for (size_t enc = 0; enc < kPanelRowEncodings.size(); ++enc) {
        const std::string bytes = TextEnco::gEncText(utf8, "UTF-8", kPanelRowEncodings[enc]);
        for (int row = 0; row < int(kPanelRowEncodings.size()); ++row) {
            const bool own = size_t(row) == enc;
            cases.push_back({kPanelRowEncodings[enc] + " read as " + kPanelRowEncodings[size_t(row)], bytes, row,
                             own ? "" : kPanelRowEncodings[enc], !own, own ? "" : titles[enc]});
        }
    }
    const std::string ascii = "plain ASCII text, line one\nline two: 1 + 2 = 3 ~ \\ end\n";
    const std::string utf16 = TextEnco::gEncText(utf8, "UTF-8", "UTF-16");
    const std::string utf16le = TextEnco::gEncText(utf8, "UTF-8", "UTF-16LE");
    std::string damaged = TextEnco::gEncText(utf8, "UTF-8", "UTF-8");
    damaged.insert(damaged.size() / 2, "\xFF");
    const std::vector<EncodingCase> more = {
        // Reads the same in every encoding but UTF-16.
        {"ASCII read as UTF-8", ascii, 0, "", false, ""},
        {"ASCII read as Shift-JIS", ascii, 2, "", false, ""},
        {"ASCII read as EUC", ascii, 3, "", false, ""},
        {"ASCII read as UTF-16", ascii, 1, "UTF-8", true, "Unicode（UTF-8）"},
        // A byte-order mark of either order under the UTF-16 row.
        {"UTF-16 with a big-endian mark", "\xFE\xFF" + utf16, 1, "", false, ""},
        {"UTF-16 with a little-endian mark", "\xFF\xFE" + utf16le, 1, "", false, ""},
        {"UTF-16 with a mark read as UTF-8", "\xFE\xFF" + utf16, 0, "UTF-16", true, "Unicode（UTF-16）"},
        {"little-endian UTF-16 without a mark", utf16le, 1, "UTF-16LE", true, "Unicode（UTF-16 リトルエンディアン）"},
        // UTF-8 with one stray byte: no other encoding reads it better.
        {"damaged UTF-8 read as UTF-8", damaged, 0, "", true, ""},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// A text opened through a row of the panel, the question (if one comes)
// answered with Return: what the user gets.
struct ReturnCase {
    std::string label;
    std::string bytes;
    int row;                   // the panel row chosen
    bool asked;                // the question comes
    std::string byDefault;                  // the encoding its default button opens the text in
    std::vector<std::string> otherButtons;  // the encodings its other buttons offer, in order
    std::string opened;                     // the text Return opens, in UTF-8
};

// `japanese` (UTF-8, line ends "\n") in UTF-8, Shift JIS, EUC-JP and
// UTF-16 with a mark and without, Latin and Greek in two-byte UTF-8, and
// EUC-JP kanji whose bytes are two-byte UTF-8, each through every row:
// Return opens each as written. Then short texts that read as a text in
// two or three encodings: the row's reading is the default where it is a
// text, and every other reading that is a text is offered.
inline std::vector<ReturnCase> ReturnCases(const std::string& japanese) {
    static const std::string kStatement =
        "04/01 ﾌﾘｺﾐ ﾀﾅｶ ﾀﾛｳ 30,000\n04/05 ATMﾋｷﾀﾞｼ 10,000\n04/10 ﾃﾞﾝｷﾘｮｳｷﾝ 5,432\n"
        "04/12 ｶﾞｽﾀﾞｲ 3,210\n04/25 ｷｭｳﾖ 250,000\n04/30 ﾘｿｸ 12\n";
    std::vector<ReturnCase> cases;
    struct Text {
        std::string label, bytes, encoding;
    };
    const std::vector<Text> texts = {
        {"Japanese UTF-8", japanese, "UTF-8"},
        {"Shift JIS", TextEnco::gEncText(japanese, "UTF-8", "Shift-JIS"), "Shift-JIS"},
        {"EUC-JP", TextEnco::gEncText(japanese, "UTF-8", "EUC"), "EUC"},
        {"UTF-16 with a mark", "\xFE\xFF" + TextEnco::gEncText(japanese, "UTF-8", "UTF-16"), "UTF-16"},
        {"UTF-16 without a mark", TextEnco::gEncText(japanese, "UTF-8", "UTF-16"), "UTF-16"},
        {"Latin in two-byte UTF-8", "Temp 25°C ±2, ¥500, niño\n", "UTF-8"},
        {"Greek in two-byte UTF-8", "Καλημέρα κόσμε\n", "UTF-8"},
        // Read as two-byte UTF-8 they are "Ⱦǯ", which no writer writes.
        {"EUC-JP kanji of two-byte UTF-8", TextEnco::gEncText("半年\n", "UTF-8", "EUC"), "EUC"},
    };
    for (const Text& t : texts) {
        const std::string written = TextEnco::gEncText(t.bytes, t.encoding, "UTF-8");
        for (int row = 0; row < int(kPanelRowEncodings.size()); ++row) {
            const bool own = kPanelRowEncodings[size_t(row)] == t.encoding;
            std::vector<std::string> others;
            if (!own) others.push_back(kPanelRowEncodings[size_t(row)]);
            cases.push_back({t.label + " read as " + kPanelRowEncodings[size_t(row)], t.bytes, row, !own, t.encoding,
                             others, written});
        }
    }
    // Kanji of EUC-JP that Shift JIS reads as half-width katakana, and the
    // other way round: through its own row each opens as chosen, asked
    // where the other reading is a text too; through a Unicode row both
    // Japanese readings are offered, the more plausible the default.
    const auto euc = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "EUC"); };
    const auto sjis = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "Shift-JIS"); };
    const auto as = [](const std::string& bytes, const char* enc) { return TextEnco::gEncText(bytes, enc, "UTF-8"); };
    const auto markless = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "UTF-16"); };
    const auto little = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "UTF-16LE"); };
    const std::string u8 = "UTF-8", u16 = "UTF-16", u16le = "UTF-16LE", sj = "Shift-JIS", eu = "EUC";
    const std::vector<ReturnCase> more = {
        // A word of ICU's dictionary against half-width katakana that make
        // none ("ｲﾈﾄﾂ"): opened at once.
        {"EUC-JP kanji 家賃 read as EUC (ｲﾈﾄﾂ in Shift JIS)", euc("家賃\n"), 3, false, eu, {}, "家賃\n"},
        {"EUC-JP kanji 家賃 read as Shift JIS", euc("家賃\n"), 2, true, sj, {eu}, "ｲﾈﾄﾂ\n"},
        {"EUC-JP kanji 缶詰 read as EUC", euc("缶詰\n"), 3, false, eu, {}, "缶詰\n"},
        {"EUC-JP kanji 休暇 read as UTF-8", euc("休暇\n"), 0, true, eu, {sj}, "休暇\n"},
        {"Shift JIS katakana ﾀｶﾊｼ read as Shift JIS", sjis("ﾀｶﾊｼ\n"), 2, true, sj, {eu}, "ﾀｶﾊｼ\n"},
        // Through another row whose reading is a text, that reading is the
        // default and the one written is offered: "ﾀｸｼｰ" is "生式" in EUC-JP.
        {"Shift JIS katakana ﾀｸｼｰ read as EUC", sjis("ﾀｸｼｰ\n"), 3, true, eu, {sj}, as(sjis("ﾀｸｼｰ\n"), "EUC")},
        // "仆仆" in EUC-JP: two rare kanji that make no word.
        {"Shift JIS katakana ﾐｽﾐｽ read as Shift JIS", sjis("ﾐｽﾐｽ\n"), 2, false, sj, {}, "ﾐｽﾐｽ\n"},
        {"Shift JIS katakana ﾐｽﾐｽ read as EUC", sjis("ﾐｽﾐｽ\n"), 3, true, eu, {sj}, as(sjis("ﾐｽﾐｽ\n"), "EUC")},
        // Read as UTF-8, "нн" is no text (Cyrillic consonants without a
        // vowel): the Japanese readings are offered, and the row's.
        {"Shift JIS katakana ﾐｽﾐｽ read as UTF-8", sjis("ﾐｽﾐｽ\n"), 0, true, sj, {eu, u8}, "ﾐｽﾐｽ\n"},
        // One letter standing alone ("н") is a text, too short to tell: the
        // row's reading the default, the Japanese ones offered.
        {"Shift JIS katakana ﾐｽ read as UTF-8", sjis("ﾐｽ\n"), 0, true, u8, {sj, eu}, "н\n"},
        {"EUC-JP kanji 柿 read as EUC", euc("柿\n"), 3, true, eu, {sj}, "柿\n"},
        // "¾Ź": a consonant standing alone is no text. "他店" is no word of
        // the dictionary, and "ﾂｾﾅｹ" in Shift JIS about as plausible: the
        // cheaper the default, each on a button.
        {"EUC-JP kanji 他店 read as UTF-8", euc("他店\n"), 0, true, sj, {eu, u8}, "ﾂｾﾅｹ\n"},
        // Kanji of EUC-JP whose bytes are two-byte UTF-8 of modifier
        // symbols or a spacing accent ("¿˻", "¸˴"): no text in UTF-8.
        {"EUC-JP kanji 多忙 read as EUC", euc("多忙\n"), 3, false, eu, {}, "多忙\n"},
        {"EUC-JP kanji 存亡 read as UTF-8", euc("存亡\n"), 0, true, eu, {sj, u8}, "存亡\n"},
        {"EUC-JP kanji 帽 read as EUC", euc("帽\n"), 3, true, eu, {sj}, "帽\n"},
        {"EUC-JP list 帽 存亡 多忙 read as EUC", euc("帽\n存亡\n多忙\n"), 3, false, eu, {}, "帽\n存亡\n多忙\n"},
        // Shift JIS kanji whose bytes are one half-width katakana of EUC-JP.
        {"Shift JIS kanji 柴 read as Shift JIS", sjis("柴\n"), 2, true, sj, {eu}, "柴\n"},
        {"Shift JIS kanji 篠 read as Shift JIS", sjis("篠\n"), 2, true, sj, {eu}, "篠\n"},
        // EUC-JP 林 is "ﾎﾓ" in Shift JIS: through the Shift JIS row both
        // are offered, the row's the default.
        {"EUC-JP kanji 林 read as Shift JIS", euc("林\n"), 2, true, sj, {eu}, "ﾎﾓ\n"},
        // ASCII letters against a Japanese word: a text through its own
        // row; through the UTF-8 row, which does not read it, EUC-JP, and
        // Shift JIS's capitals beside half-width katakana.
        {"EUC-JP CD返却 read as EUC", euc("CD返却\n"), 3, false, eu, {}, "CD返却\n"},
        {"EUC-JP CD返却 read as UTF-8", euc("CD返却\n"), 0, true, eu, {sj}, "CD返却\n"},
        {"EUC-JP iPhone充電 read as EUC", euc("iPhone充電\n"), 3, false, eu, {}, "iPhone充電\n"},
        {"Shift JIS Tシャツ read as Shift JIS", sjis("Tシャツ\n"), 2, false, sj, {}, "Tシャツ\n"},
        // Vietnamese ư, a letter of a living alphabet, in two-byte UTF-8.
        {"Vietnamese read as UTF-8", "M\xC6\xB0" "a\n", 0, false, u8, {}, "Mưa\n"},
        {"Vietnamese read as EUC", "M\xC6\xB0" "a\n", 3, true, u8, {eu}, "Mưa\n"},
        // "Caf" and the kanji "é" is in EUC-JP stays no text.
        {"Café read as EUC", "Caf\xC3\xA9\n", 3, true, u8, {eu}, "Café\n"},
        // The micro sign is a sign of every language.
        {"a unit with µ read as Shift JIS", "25 \xC2\xB5m \xC2\xB1 0,5\n", 2, true, u8, {sj}, "25 µm ± 0,5\n"},
        // A letter standing alone is also two half-width katakana ("ﾃｨ") and
        // a kanji: each row's reading the default, the others offered.
        {"half-width katakana read as UTF-8", "\xC3\xA8\n", 0, true, u8, {eu, sj}, "è\n"},
        {"a Greek letter read as UTF-8", "\xCE\xBB\n", 0, true, u8, {eu, sj}, "λ\n"},
        {"Ω read as UTF-8", "\xCE\xA9\n", 0, true, u8, {eu}, "Ω\n"},
        {"half-width katakana read as Shift JIS", "\xC3\xA8\n", 2, true, sj, {eu, u8}, "ﾃｨ\n"},
        // Half-width katakana beside capitals, as statements print them:
        // through their own row at once; through the other Japanese row,
        // whose kanji make no word beside the capitals ("ATM縞弉",
        // "CD尺爵実勺"), the memo as written is the default.
        {"Shift JIS ATMｼﾊﾗｲ read as Shift JIS", sjis("ATMｼﾊﾗｲ\n"), 2, false, sj, {}, "ATMｼﾊﾗｲ\n"},
        {"Shift JIS ATMｼﾊﾗｲ read as EUC", sjis("ATMｼﾊﾗｲ\n"), 3, true, sj, {eu}, "ATMｼﾊﾗｲ\n"},
        {"Shift JIS ATMｼﾊﾗｲ read as UTF-8", sjis("ATMｼﾊﾗｲ\n"), 0, true, sj, {u8}, "ATMｼﾊﾗｲ\n"},
        {"EUC-JP CDﾚﾝﾀﾙ read as EUC", euc("CDﾚﾝﾀﾙ\n"), 3, false, eu, {}, "CDﾚﾝﾀﾙ\n"},
        {"EUC-JP CDﾚﾝﾀﾙ read as Shift JIS", euc("CDﾚﾝﾀﾙ\n"), 2, true, eu, {sj}, "CDﾚﾝﾀﾙ\n"},
        {"EUC-JP NTTﾋｶﾞｼ read as Shift JIS", euc("NTTﾋｶﾞｼ\n"), 2, true, eu, {sj}, "NTTﾋｶﾞｼ\n"},
        {"Shift JIS ﾀﾅｶ様 read as Shift JIS", sjis("ﾀﾅｶ様\n"), 2, false, sj, {}, "ﾀﾅｶ様\n"},
        // A statement of half-width katakana in EUC-JP: through the Shift
        // JIS row, kanji that make no word ("捨借室社 実芝叱") are no text.
        {"EUC-JP statement read as EUC", euc(kStatement), 3, false, eu, {}, kStatement},
        {"EUC-JP statement read as Shift JIS", euc(kStatement), 2, true, eu, {sj}, kStatement},
        // UTF-8 whose Shift JIS or EUC-JP reading is rare kanji that make no
        // word ("證匁袷"): opened at once through the UTF-8 row. Through the Shift
        // JIS row, the UTF-8 "電話" is "髮ｻ隧ｱ": one half-width letter
        // between kanji is no text.
        {"UTF-8 暖房 read as UTF-8", "暖房\n", 0, false, u8, {}, "暖房\n"},
        // One sign beyond ASCII tells nothing against the kanji the same
        // bytes are in EUC-JP ("促1000", "卵2024"): asked, the row's reading
        // the default.
        {"UTF-8 ¥1000 read as UTF-8", "¥1000\n", 0, true, u8, {eu, sj}, "¥1000\n"},
        {"UTF-8 ©2024 read as UTF-8", "©2024\n", 0, true, u8, {eu, sj}, "©2024\n"},
        {"UTF-8 電話 read as Shift JIS", "電話\n", 2, true, u8, {sj}, "電話\n"},
        {"Café read as Shift JIS", "Caf\xC3\xA9\n", 2, true, u8, {sj}, "Café\n"},
        // Marks that stand for letters or words are Japanese letters; one
        // letter or kanji is too short to tell readings apart, and each is
        // offered.
        {"EUC-JP 〆 read as EUC", euc("〆\n"), 3, false, eu, {}, "〆\n"},
        {"EUC-JP 〆 read as Shift JIS", euc("〆\n"), 2, true, eu, {sj}, "〆\n"},
        {"EUC-JP 佐々木 read as EUC", euc("佐々木\n"), 3, false, eu, {}, "佐々木\n"},
        {"EUC-JP 了 read as UTF-8", euc("了\n"), 0, true, u8, {eu, sj}, "λ\n"},
        {"EUC-JP ﾝ read as UTF-8", euc("ﾝ\n"), 0, true, eu, {sj}, "ﾝ\n"},
        {"EUC-JP ﾝ read as Shift JIS", euc("ﾝ\n"), 2, true, sj, {eu}, "爵\n"},
        // A consonant standing among words of ASCII letters.
        {"Split ž read as UTF-8", "Split \xC5\xBE\n", 0, true, u8, {sj, eu}, "Split ž\n"},
        // UTF-16 without a mark and without ASCII, whose zero bytes would
        // tell it: "健太" is the bytes of "PeY*". Words throughout open at once
        // through the UTF-16 row, and are offered through a row whose
        // reading is a text too; where the row's reading is none ("O却"),
        // they are the default.
        {"UTF-16 健太 without a mark read as UTF-16", markless("健太"), 1, false, u16, {}, "健太"},
        {"UTF-16 健太 without a mark read as UTF-8", markless("健太"), 0, true, u8, {u16}, "PeY*"},
        {"UTF-16 ひなた without a mark read as UTF-16", markless("ひなた"), 1, false, u16, {}, "ひなた"},
        {"UTF-16 髙橋 without a mark read as UTF-16", markless("髙橋"), 1, false, u16, {}, "髙橋"},
        {"UTF-16 会議 without a mark read as Shift JIS", markless("会議"), 2, true, u16, {sj}, "会議"},
        // One character of two bytes is too short to tell: through the
        // UTF-16 row every other reading that is a text is offered.
        // The other byte order ("卪") is read through the row as well.
        {"UTF-16 楓 without a mark read as UTF-16", markless("楓"), 1, true, u16, {u8, "UTF-16LE"}, "楓"},
        // One kanji after ASCII letters, in EUC-JP, whose bytes are one sign
        // of UTF-8 ("CD¾", "PC¦", "DIYê"): through the UTF-8 row the
        // question comes whatever the guess says, the EUC-JP reading on a
        // button.
        {"EUC-JP CD他 read as UTF-8", euc("CD他\n"), 0, true, u8, {eu, sj}, "CD¾\n"},
        {"EUC-JP PC側 read as UTF-8", euc("PC側\n"), 0, true, u8, {eu, sj}, "PC¦\n"},
        {"EUC-JP DIY棚 read as UTF-8", euc("DIY棚\n"), 0, true, u8, {eu, sj}, "DIYê\n"},
        // So is a list of such lines, an item list as the data editor
        // imports it.
        {"EUC-JP list CD他 PC側 read as UTF-8", euc("CD他\nPC側\n"), 0, true, u8, {eu, sj}, "CD¾\nPC¦\n"},
        {"EUC-JP list CD他 PC側 read as EUC", euc("CD他\nPC側\n"), 3, true, eu, {u8, sj}, "CD他\nPC側\n"},
        // Code page 932's row 13 (unit signs, circled numbers, Roman
        // numerals, "㈱") are Japanese signs in both Japanese encodings.
        {"EUC-JP 3㌔ read as EUC", euc("3㌔\n"), 3, false, eu, {}, "3㌔\n"},
        {"EUC-JP ㌔ read as EUC", euc("㌔"), 3, false, eu, {}, "㌔"},
        {"EUC-JP 3㌔ read as Shift JIS", euc("3㌔\n"), 2, true, eu, {sj}, "3㌔\n"},
        {"Shift JIS 3㌔ read as Shift JIS", sjis("3㌔\n"), 2, false, sj, {}, "3㌔\n"},
        {"EUC-JP Ⅲ read as EUC", euc("Ⅲ\n"), 3, false, eu, {}, "Ⅲ\n"},
        // Shift JIS "㈱" is a control character and "`" in EUC-JP: no
        // default.
        {"Shift JIS ㈱ read as EUC", sjis("㈱\n"), 3, true, sj, {eu}, "㈱\n"},
        // Letters of one alphabet side by side are a text in it, a word or
        // none.
        {"UTF-8 α-βγ read as UTF-8", "α-βγ\n", 0, false, u8, {}, "α-βγ\n"},
        {"UTF-8 βγ read as UTF-8", "βγ\n", 0, false, u8, {}, "βγ\n"},
        {"UTF-8 Жук read as UTF-8", "Жук\n", 0, false, u8, {}, "Жук\n"},
        {"UTF-8 γγ read as UTF-8", "γγ\n", 0, true, u8, {eu}, "γγ\n"},
        {"UTF-8 α-βγ read as Shift JIS", "α-βγ\n", 2, true, sj, {u8}, "ﾎｱ-ﾎｲﾎｳ\n"},
        {"EUC-JP α-βγ read as EUC", euc("α-βγ\n"), 3, false, eu, {}, "α-βγ\n"},
        {"EUC-JP α-βγ read as Shift JIS", euc("α-βγ\n"), 2, true, eu, {sj}, "α-βγ\n"},
        // A statement line in EUC-JP read as Shift JIS: kanji that make no
        // word are no text with a bracket between them either.
        {"EUC-JP statement with a bracket read as Shift JIS", euc("2026/12/01 ｶ)ﾔﾏﾀﾞｼｮｳﾃﾝ 3,240\n"), 2, true, eu,
         {sj}, "2026/12/01 ｶ)ﾔﾏﾀﾞｼｮｳﾃﾝ 3,240\n"},
        // UTF-16 without a mark: one letter ("Ж" is two control characters
        // in every eight-bit reading) and Hangul through the UTF-16 row.
        {"UTF-16 Ж without a mark read as UTF-16", markless("Ж"), 1, false, u16, {}, "Ж"},
        {"UTF-16 한국어 without a mark read as UTF-16", markless("한국어"), 1, true, u16, {sj}, "한국어"},
        // Little-endian UTF-16 without a mark and without ASCII: through
        // the UTF-16 row the more plausible byte order is the default (the
        // row's own reading keeping its button, as through any row);
        // through another row it is offered.
        {"little-endian UTF-16 田中　太郎　様 read as UTF-16", little("田中　太郎　様"), 1, true, u16le, {u16},
         "田中　太郎　様"},
        {"little-endian UTF-16 ＰＣ修理の見積もり　一式 read as UTF-16", little("ＰＣ修理の見積もり　一式"), 1, true, u16le,
         {u16}, "ＰＣ修理の見積もり　一式"},
        {"little-endian UTF-16 田中 read as UTF-16", little("田中"), 1, true, u16le, {u8, u16}, "田中"},
        {"little-endian UTF-16 田中 read as UTF-8", little("田中"), 0, true, u8, {u16le}, "0u-N"},
        {"little-endian UTF-16 田中　太郎　様 read as Shift JIS", little("田中　太郎　様"), 2, true, u16le, {sj},
         "田中　太郎　様"},
        // Names with the kanji code page 932's vendor rows add weigh as in
        // their standard forms (濵田 as 濱田): the EUC-JP "濵田 圭" (FA F0 C5
        // C4 20 B7 BD 0A) opens at once through its own row, and is offered
        // beside the Shift JIS reading "橳ﾅﾄ ｷｽ", a text too, through that
        // row.
        {"EUC-JP 濵田 圭 read as EUC", euc("濵田 圭\n"), 3, false, eu, {}, "濵田 圭\n"},
        {"EUC-JP 濵田 圭 read as Shift JIS", euc("濵田 圭\n"), 2, true, sj, {eu}, "橳ﾅﾄ ｷｽ\n"},
        {"EUC-JP 濵田 圭 read as UTF-8", euc("濵田 圭\n"), 0, true, eu, {sj}, "濵田 圭\n"},
        {"EUC-JP 濵田 圭 read as UTF-16", euc("濵田 圭\n"), 1, true, eu, {sj, u16}, "濵田 圭\n"},
        {"EUC-JP 栁田 隆 read as EUC", euc("栁田 隆\n"), 3, false, eu, {}, "栁田 隆\n"},
        {"Shift JIS 髙橋 聡 read as Shift JIS", sjis("髙橋 聡\n"), 2, false, sj, {}, "髙橋 聡\n"},
        {"Shift JIS 髙橋 聡 read as UTF-16", sjis("髙橋 聡\n"), 1, true, sj, {u16}, "髙橋 聡\n"},
        {"UTF-8 德永 亮 read as UTF-8", "德永 亮\n", 0, false, u8, {}, "德永 亮\n"},
        // NEC's selection of the vendor kanji: "德川聡" is the UTF-8 Hangul
        // "힐쑏", which tells nothing against it.
        {"Shift JIS (NEC) 德川聡 read as UTF-8", "\xED\x9E\x90\xEC\x91\x8F\n", 0, true, u8, {sj}, "힐쑏\n"},
        // Little-endian UTF-16 without a mark through the UTF-16 row: the
        // more plausible reading is the default.
        {"little-endian UTF-16 德田 聡 read as UTF-16", little("德田 聡\n"), 1, true, u16le, {u16}, "德田 聡\n"},
        {"little-endian UTF-16 山﨑 葵 read as UTF-16", little("山﨑 葵\n"), 1, true, u16le, {u16}, "山﨑 葵\n"},
        {"little-endian UTF-16 ⅱ read as UTF-16", little("ⅱ\n"), 1, true, u16le, {u16}, "ⅱ\n"},
        {"little-endian UTF-16 β版 read as UTF-16", little("β版\n"), 1, true, u16le, {u16}, "β版\n"},
        {"little-endian UTF-16 αテスト read as UTF-16", little("αテスト\n"), 1, true, u16le, {u16}, "αテスト\n"},
        // A Greek letter stands against a Japanese word. Other files
        // through the UTF-16 row are not taken for UTF-16 where its reading
        // is no text: the guess leads.
        {"UTF-8 β版 read as UTF-8", "β版\n", 0, false, u8, {}, "β版\n"},
        {"UTF-8 β版 read as UTF-16", "β版\n", 1, true, u8, {u16}, "β版\n"},
        {"UTF-8 αテスト read as UTF-16", "αテスト\n", 1, true, u8, {u16}, "αテスト\n"},
        {"UTF-8 髙橋様 read as UTF-16", "髙橋様\n", 1, true, u8, {u16}, "髙橋様\n"},
        {"UTF-8 ⅰ 序文 read as UTF-16", "ⅰ 序文\n", 1, true, u8, {u16}, "ⅰ 序文\n"},
        {"EUC-JP β版 read as Shift JIS", euc("β版\n"), 2, true, eu, {sj}, "β版\n"},
        {"Shift JIS 来週 read as UTF-16", sjis("来週\n"), 1, true, sj, {u16}, "来週\n"},
        // Statement lines through the other Japanese row: the row's
        // reading is a text (two kanji may be a name; a kanji beside
        // digits), the default, the line as written on a button.
        {"EUC-JP ｺﾒ 5KG 2,180 read as Shift JIS", euc("ｺﾒ 5KG 2,180\n"), 2, true, sj, {eu}, "室者 5KG 2,180\n"},
        {"Shift JIS ｺﾒ 5KG 2,180 read as EUC", sjis("ｺﾒ 5KG 2,180\n"), 3, true, eu, {sj}, "災 5KG 2,180\n"},
        {"EUC-JP 04/25 ｷｭｳﾖ 235,400 read as Shift JIS", euc("04/25 ｷｭｳﾖ 235,400\n"), 2, true, eu, {sj},
         "04/25 ｷｭｳﾖ 235,400\n"},
        // Through the UTF-16 row EUC-JP's kanji read as Hangul, its kana as
        // radicals of Yi, ASCII as kanji that make no word: none is a text.
        {"EUC-JP 田中 read as UTF-16", euc("田中"), 1, true, eu, {u16}, "田中"},
        {"EUC-JP しくあ read as UTF-16", euc("しくあ"), 1, true, eu, {u16}, "しくあ"},
        {"ASCII Notes read as UTF-16", "Notes\n", 1, true, u8, {u16}, "Notes\n"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// The question's first line for a case that offers an encoding, or that
// offers none.
inline std::string EncodingQuestion(const EncodingCase& c) {
    if (!c.title.empty()) return "このテキストは「" + c.title + "」で書かれているようです。";
    const std::vector<std::string> titles = {"Unicode（UTF-8）", "Unicode（UTF-16）", "日本語（Shift JIS）", "日本語（EUC）"};
    return "このテキストには「" + titles[size_t(c.row)] + "」では読めない文字があります。";
}

// A short memo of the fixture tests/data/encoding/memos.txt in one of the
// encodings its kind is written in.
struct Memo {
    std::string kind;      // the fixture's section: "kanji", "kana", "latin", ...
    std::string text;      // as written, in UTF-8
    std::string encoding;  // by TextEnco's names
    std::string bytes;
};

// Every memo of the fixture in each of its kind's encodings: two-kanji
// words, Japanese words of every kind and names in EUC-JP and Shift JIS,
// half-width katakana and statement lines in Shift JIS and EUC-JP, the rest
// in UTF-8. The sections [kanji], [words], [names] and [kana] hold words
// parted by spaces; the others one memo a line.
inline std::vector<Memo> Memos() {
    const std::map<std::string, std::vector<std::string>> encodings = {
        {"kanji", {"EUC", "Shift-JIS"}}, {"words", {"EUC", "Shift-JIS"}}, {"names", {"EUC", "Shift-JIS"}},
        {"kana", {"Shift-JIS", "EUC"}}, {"statements", {"Shift-JIS", "EUC"}}};
    const std::vector<std::string> parted = {"kanji", "words", "names", "kana"};
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/encoding/memos.txt");
    std::vector<Memo> memos;
    std::string kind;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            kind = line.substr(1, line.find(']') - 1);
            continue;
        }
        std::vector<std::string> texts;
        if (std::find(parted.begin(), parted.end(), kind) != parted.end()) {
            std::istringstream words(line);
            for (std::string w; words >> w;) texts.push_back(w);
        } else {
            texts.push_back(line);
        }
        const auto found = encodings.find(kind);
        const std::vector<std::string> written = found != encodings.end() ? found->second : std::vector<std::string>{"UTF-8"};
        for (const std::string& t : texts)
            for (const std::string& enc : written) memos.push_back({kind, t, enc, TextEnco::gEncText(t, "UTF-8", enc)});
    }
    return memos;
}

// What a memo opened through a row came to.
enum class MemoOutcome {
    RightAtOnce,
    AskedRightDefault,
    AskedWrongDefault,  // another button opens it as written
    AskedNoButtonRight,
    WrongAtOnce,
};

// What a text's bytes opened through a row come to, by the judgement the
// question rests on and what the question shows (three buttons at most):
// the bytes are `text` (UTF-8) as written.
// `doubt` is what DoubtAboutEncoding gave for them.
inline MemoOutcome OpeningOutcome(const std::optional<TextEnco::EncodingDoubt>& doubt, const std::string& bytes,
                                  const std::string& text, const std::string& row) {
    const auto shows = [&](const std::string& enc) { return TextEnco::gEncText(bytes, enc, "UTF-8") == text; };
    if (!doubt) return shows(row) ? MemoOutcome::RightAtOnce : MemoOutcome::WrongAtOnce;
    std::vector<std::string> buttons(doubt->offered.begin(),
                                     doubt->offered.begin() + long(std::min<size_t>(3, doubt->offered.size())));
    if (buttons.empty()) buttons.push_back(row);
    if (shows(buttons.front())) return MemoOutcome::AskedRightDefault;
    return std::any_of(buttons.begin(), buttons.end(), shows) ? MemoOutcome::AskedWrongDefault
                                                              : MemoOutcome::AskedNoButtonRight;
}

inline MemoOutcome OpeningOutcome(const std::string& bytes, const std::string& text, const std::string& row) {
    return OpeningOutcome(TextEnco::DoubtAboutEncoding(bytes, row), bytes, text, row);
}

// Counts of the outcomes by the memo's kind and encoding and the row.
class MemoTally {
public:
    void add(const Memo& m, int row, MemoOutcome o) {
        ++counts_[m.kind + " in " + m.encoding][size_t(row)][size_t(o)];
        if (kPanelRowEncodings[size_t(row)] != m.encoding || !longer(m)) return;
        ++ownLonger_;
        const bool asked = o != MemoOutcome::RightAtOnce && o != MemoOutcome::WrongAtOnce;
        ownLongerAsked_ += asked;
        utf8LongerAsked_ += asked && m.encoding == "UTF-8";
    }
    // Memos of more than two bytes beyond ASCII (two are one letter or
    // sign in every reading) opened through their own row: how many, how
    // many of them asked about, and how many of the UTF-8 ones.
    int ownLonger() const { return ownLonger_; }
    int ownLongerAsked() const { return ownLongerAsked_; }
    int utf8LongerAsked() const { return utf8LongerAsked_; }
    // One line a group and row: right at once / asked, right default /
    // asked, wrong default (a button right) / asked, no button right /
    // opened wrong.
    std::string table() const {
        std::ostringstream out;
        out << "memos by row: right at once / asked, right default / asked, wrong default, a button right / asked, no "
               "button right / opened wrong\n";
        for (const auto& [group, rows] : counts_) {
            out << group << ":";
            for (size_t r = 0; r < rows.size(); ++r) {
                out << "  " << kPanelRowEncodings[r] << " ";
                for (size_t o = 0; o < rows[r].size(); ++o) out << (o ? "/" : "") << rows[r][o];
            }
            out << "\n";
        }
        out << "through their own row, memos of more than two bytes beyond ASCII: " << ownLongerAsked_ << " of "
            << ownLonger_ << " asked about, " << utf8LongerAsked_ << " of them UTF-8\n";
        return out.str();
    }

private:
    static bool longer(const Memo& m) {
        return std::count_if(m.bytes.begin(), m.bytes.end(), [](char b) { return b & 0x80; }) > 2;
    }
    std::map<std::string, std::array<std::array<int, 5>, 4>> counts_;
    int ownLonger_ = 0, ownLongerAsked_ = 0, utf8LongerAsked_ = 0;
};

} // namespace testsupport
