#pragma once
// Texts in each encoding the open panel offers (and a few the panel does
// not), each read through each row of the panel: whether the reading is told
// and which encoding the question offers. Shared by the tests of the
// windows that read chosen text files, and of the check beneath them.
#include "foundation/textenco.h"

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
    std::string byDefault;     // the encoding its default button opens the text in
    std::string otherButton;   // the encoding its other button offers
    std::string opened;        // the text Return opens, in UTF-8
};

// `japanese` (UTF-8, line ends "\n") in UTF-8, Shift JIS, EUC-JP and
// UTF-16 with a mark and without, Latin and Greek in two-byte UTF-8, and
// EUC-JP kanji and Shift JIS half-width katakana whose bytes are two-byte UTF-8,
// each through every row: Return opens each as written. A clean reading with Japanese characters (EUC-JP through the
// Shift JIS row may read cleanly) is weighed by the guess; one in letters
// of an alphabet keeps the row's encoding as the default: two bytes of
// half-width katakana ("ﾃｨ") read as UTF-8 are "è".
inline std::vector<ReturnCase> ReturnCases(const std::string& japanese) {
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
        // Read as two-byte UTF-8 they are "Ⱦǯ" and "нн", which no writer writes.
        {"EUC-JP kanji of two-byte UTF-8", TextEnco::gEncText("半年\n", "UTF-8", "EUC"), "EUC"},
        {"half-width katakana of two-byte UTF-8", TextEnco::gEncText("ﾐｽﾐｽ\n", "UTF-8", "Shift-JIS"), "Shift-JIS"},
    };
    for (const Text& t : texts) {
        const std::string written = TextEnco::gEncText(t.bytes, t.encoding, "UTF-8");
        for (int row = 0; row < int(kPanelRowEncodings.size()); ++row) {
            const bool own = kPanelRowEncodings[size_t(row)] == t.encoding;
            cases.push_back({t.label + " read as " + kPanelRowEncodings[size_t(row)], t.bytes, row, !own,
                             t.encoding, own ? "" : kPanelRowEncodings[size_t(row)], written});
        }
    }
    // Kanji of EUC-JP that Shift JIS reads as half-width katakana, and the
    // other way round: through its own row each opens as chosen; through a
    // Unicode row both Japanese readings are offered, the more plausible
    // (common kanji) the default.
    const auto euc = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "EUC"); };
    const auto sjis = [](const std::string& t) { return TextEnco::gEncText(t, "UTF-8", "Shift-JIS"); };
    const std::vector<ReturnCase> more = {
        {"EUC-JP kanji of Shift JIS katakana read as EUC", euc("家賃\n"), 3, false, "EUC", "", "家賃\n"},
        {"EUC-JP kanji 缶詰 read as EUC", euc("缶詰\n"), 3, false, "EUC", "", "缶詰\n"},
        {"EUC-JP kanji 休暇 read as UTF-8", euc("休暇\n"), 0, true, "EUC", "Shift-JIS", "休暇\n"},
        {"Shift JIS katakana ﾀｶﾊｼ read as Shift JIS", sjis("ﾀｶﾊｼ\n"), 2, true, "Shift-JIS", "EUC", "ﾀｶﾊｼ\n"},
        // Half-width katakana that make a word of the dictionary ("ﾀｸｼｰ",
        // as EUC-JP "生式") or that EUC-JP reads as kanji holding one that is
        // not an everyday one ("ｲｼｶﾜ", "下芹"): Shift JIS the default.
        {"Shift JIS katakana ﾀｸｼｰ read as EUC", sjis("ﾀｸｼｰ\n"), 3, true, "Shift-JIS", "EUC", "ﾀｸｼｰ\n"},
        {"Shift JIS katakana ｲｼｶﾜ read as EUC", sjis("ｲｼｶﾜ\n"), 3, true, "Shift-JIS", "EUC", "ｲｼｶﾜ\n"},
        {"Shift JIS katakana ﾐｽ read as UTF-8 (a Cyrillic letter alone)", sjis("ﾐｽ\n"), 0, true, "Shift-JIS", "UTF-8",
         "ﾐｽ\n"},
        // One everyday kanji whose Shift JIS reading is a word too ("ｳﾁ"):
        // asked, the row chosen the default.
        {"EUC-JP kanji 柿 read as EUC", euc("柿\n"), 3, true, "EUC", "Shift-JIS", "柿\n"},
        // Two everyday kanji are more than a letter standing alone ("¾Ź").
        {"EUC-JP kanji 他店 read as UTF-8", euc("他店\n"), 0, true, "EUC", "Shift-JIS", "他店\n"},
        // Vietnamese ư, a letter of a living alphabet, in two-byte UTF-8.
        {"Vietnamese read as UTF-8", "M\xC6\xB0" "a\n", 0, false, "UTF-8", "", "Mưa\n"},
        {"Vietnamese read as EUC", "M\xC6\xB0" "a\n", 3, true, "UTF-8", "EUC", "Mưa\n"},
        // The micro sign is a sign of every language.
        {"a unit with µ read as Shift JIS", "25 \xC2\xB5m \xC2\xB1 0,5\n", 2, true, "UTF-8", "Shift-JIS", "25 µm ± 0,5\n"},
        // One letter standing alone is also two half-width katakana ("ﾃｨ"):
        // asked, the row chosen the default.
        {"half-width katakana read as UTF-8", "\xC3\xA8\n", 0, true, "UTF-8", "Shift-JIS", "è\n"},
        {"a Greek letter read as UTF-8", "\xCE\xBB\n", 0, true, "UTF-8", "Shift-JIS", "λ\n"},
        {"half-width katakana read as Shift JIS", "\xC3\xA8\n", 2, false, "Shift-JIS", "", "ﾃｨ\n"},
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
// words and Japanese words of every kind in EUC-JP and Shift JIS,
// half-width katakana in Shift JIS and EUC-JP, the rest in UTF-8. The
// sections [kanji], [words] and [kana] hold words parted by spaces; the
// others one memo a line.
inline std::vector<Memo> Memos() {
    const std::map<std::string, std::vector<std::string>> encodings = {
        {"kanji", {"EUC", "Shift-JIS"}}, {"words", {"EUC", "Shift-JIS"}}, {"kana", {"Shift-JIS", "EUC"}}};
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
        if (encodings.count(kind)) {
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
enum class MemoOutcome { RightAtOnce, AskedRightDefault, AskedWrongDefault, WrongAtOnce };

// Counts of the outcomes by the memo's kind and encoding and the row.
class MemoTally {
public:
    void add(const Memo& m, int row, MemoOutcome o) { ++counts_[m.kind + " in " + m.encoding][size_t(row)][size_t(o)]; }
    // A wrong one that opened as the other Japanese encoding reads it.
    void addCrossJapanese() { ++crossJapanese_; }
    // One line a group and row: right at once / asked, right default /
    // asked, wrong default / wrong at once.
    std::string table() const {
        std::ostringstream out;
        out << "memos by row: right at once / asked, right default / asked, wrong default / opened wrong\n";
        for (const auto& [group, rows] : counts_) {
            out << group << ":";
            for (size_t r = 0; r < rows.size(); ++r)
                out << "  " << kPanelRowEncodings[r] << " " << rows[r][0] << "/" << rows[r][1] << "/" << rows[r][2] << "/"
                    << rows[r][3];
            out << "\n";
        }
        out << "of the wrong ones, opened as the other Japanese encoding reads them: " << crossJapanese_ << "\n";
        return out.str();
    }

private:
    std::map<std::string, std::array<std::array<int, 4>, 4>> counts_;
    int crossJapanese_ = 0;
};

} // namespace testsupport
