// Every character of JIS X 0208 and of code page 932's sign row (row 13),
// alone and after a few ASCII characters, with and without a line end,
// written in EUC-JP, Shift JIS and UTF-8, and opened through each row of the
// open panel by the judgement the question rests on: nothing opens as other
// characters without a question, every question has a button that opens
// the text as written, and Return through the text's own row opens it so.
#include "foundation/textenco.h"

#include "support/encodingcases.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The rows of JIS X 0208 that hold characters, and row 13 of code page 932.
bool tableRow(int row) { return (row >= 1 && row <= 8) || row == 13 || (row >= 16 && row <= 84); }

// One character's bytes in EUC-JP and in Shift JIS, by its row and cell.
std::string eucBytes(int row, int cell) { return {char(0xA0 + row), char(0xA0 + cell)}; }

std::string shiftJisBytes(int row, int cell) {
    const int lead = (row - 1) / 2 + (row <= 62 ? 0x81 : 0xC1);
    const int trail = row % 2 != 0 ? cell + 0x3F + (cell >= 64 ? 1 : 0) : cell + 0x9E;
    return {char(lead), char(trail)};
}

// The characters of the table as an encoding reads them (UTF-8), where its
// two bytes read as one character that it writes back the same.
std::vector<std::string> tableCharacters(const std::string& encoding) {
    std::vector<std::string> chars;
    for (int row = 1; row <= 94; ++row) {
        if (!tableRow(row)) continue;
        for (int cell = 1; cell <= 94; ++cell) {
            const std::string bytes = encoding == "EUC" ? eucBytes(row, cell) : shiftJisBytes(row, cell);
            if (!TextEnco::ReadsCleanly(bytes, encoding)) continue;
            const std::string text = TextEnco::gEncText(bytes, encoding, "UTF-8");
            if (TextEnco::gEncText(text, "UTF-8", encoding) != bytes) continue;
            chars.push_back(text);
        }
    }
    return chars;
}

const std::vector<std::string>& characters(const std::string& written) {
    static const std::vector<std::string> euc = tableCharacters("EUC");
    static const std::vector<std::string> sjis = tableCharacters("Shift-JIS");
    static const std::vector<std::string> both = [] {
        std::set<std::string> s(euc.begin(), euc.end());
        s.insert(sjis.begin(), sjis.end());
        return std::vector<std::string>(s.begin(), s.end());
    }();
    return written == "EUC" ? euc : written == "Shift-JIS" ? sjis : both;
}

struct Counts {
    long openings = 0;
    long wrongAtOnce = 0;     // no question, other characters shown
    long noRightButton = 0;   // a question none of whose buttons shows the text
    long ownReturnWrong = 0;  // Return through the own row shows other characters
    long ownAsked = 0;        // questions through the own row
    std::vector<std::string> examples;
    // What each opening came to, by row (testsupport::MemoOutcome), and a
    // digest of them all in turn.
    std::array<std::array<long, 5>, 4> outcomes{};
    uint64_t digest = 0xcbf29ce484222325;
};

std::string oneLine(std::string s) {
    for (size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, "\\n");
    return s;
}

// A question shows three buttons at most.
constexpr size_t kButtons = 3;

void open(const std::string& text, const std::string& written, Counts& counts) {
    const std::string bytes = TextEnco::gEncText(text, "UTF-8", written);
    if (TextEnco::gEncText(bytes, written, "UTF-8") != text) return;  // the encoding does not hold it
    for (size_t r = 0; r < testsupport::kPanelRowEncodings.size(); ++r) {
        const std::string& row = testsupport::kPanelRowEncodings[r];
        ++counts.openings;
        const auto shows = [&](const std::string& enc) { return TextEnco::gEncText(bytes, enc, "UTF-8") == text; };
        const std::optional<TextEnco::EncodingDoubt> doubt = TextEnco::DoubtAboutEncoding(bytes, row);
        const auto outcome = size_t(testsupport::OpeningOutcome(doubt, bytes, text, row));
        ++counts.outcomes[r][outcome];
        counts.digest = (counts.digest ^ outcome) * 0x100000001b3;
        const bool own = row == written;
        std::string fault;
        if (!doubt) {
            if (!shows(row)) {
                ++counts.wrongAtOnce;
                fault = "opens at once as " + TextEnco::gEncText(bytes, row, "UTF-8");
            }
        } else {
            counts.ownAsked += own;
            const std::vector<std::string> buttons =
                doubt->offered.empty() ? std::vector<std::string>{row}
                                       : std::vector<std::string>(doubt->offered.begin(),
                                                                  doubt->offered.begin() +
                                                                      long(std::min(kButtons, doubt->offered.size())));
            if (std::none_of(buttons.begin(), buttons.end(), shows)) {
                ++counts.noRightButton;
                fault = "no button shows it";
            } else if (own && !shows(buttons.front())) {
                ++counts.ownReturnWrong;
                fault = "Return opens " + TextEnco::gEncText(bytes, buttons.front(), "UTF-8");
            }
        }
        if (!fault.empty() && counts.examples.size() < 30)
            counts.examples.push_back(oneLine(text) + " in " + written + " through " + row + ": " + oneLine(fault));
    }
}

struct Setting {
    const char* written;
    const char* before;
    const char* after;
};

std::string settingName(const testing::TestParamInfo<Setting>& info);

// What every opening of a setting comes to, by row (UTF-8, UTF-16, Shift
// JIS, EUC): right at once / asked, right default / asked, wrong default
// but a button right / asked, no button right / opened wrong; then a digest
// of the outcomes in turn, which tells any single opening that changes.
// Where the main before gave other counts, they stand above the row, and
// every opening that changed is one of these:
//
// Against cd43cb8 (912 openings, none worse):
//   asked, wrong default -> right default, through the UTF-16 row: a
//   character of two bytes alone (Shift JIS 889, UTF-8 22, EUC-JP 1) whose
//   big-endian reading is no text. The little-endian reading (one
//   character, too little to tell) was the default; the most plausible
//   reading of all is now, as through any row.
//
// Against 6941be8, the changes that the one-letter-or-sign rule and the
// alphabet rules brought (nothing opened wrong without a question, no
// question without a right button, no wrong Return through the own row)
// and these, each asked with a right button:
//   right -> asked, through the own row (Shift JIS alone, "PC" and "3" +
//   a character + LF; UTF-8 after ASCII): one letter or sign is also one
//   UTF-16 character, or a sign of UTF-8 is a kanji of EUC-JP; every other
//   text is offered.
//   right default -> wrong default (709): an EUC-JP kanji whose bytes are
//   one letter or sign of UTF-8 ("3ι" is "3旅", "¨" is "即"): that letter
//   beside ASCII, or standing alone, is a text of its own ("3Т", "Ж"), the
//   cheaper reading through a Unicode row and the chosen one through the
//   UTF-8 row; the mirror openings (UTF-8 "3Т" with no right button before)
//   are right by default now.
const std::map<std::string, std::string> kOpenings = {
    // cd43cb8: 0/5677/1276/0/0 0/5947/1006/0/0 0/3422/3531/0/0 3347/3606/0/0/0
    // 6941be8: 0/5748/1188/17/0 0/5933/1003/17/0 0/3405/3531/0/17 3347/3589/17/0/0
    {"EUC_alone", "0/5677/1276/0/0 0/5948/1005/0/0 0/3422/3531/0/0 3347/3606/0/0/0 83f602c6067758e0"},
    // 6941be8: 0/5748/1188/17/0 0/5933/1003/17/0 0/3405/3531/0/17 3347/3589/17/0/0
    {"EUC_alone_line", "0/5677/1276/0/0 0/5948/1005/0/0 0/3422/3531/0/0 3348/3605/0/0/0 971c81e234d321eb"},
    // 6941be8: 0/5759/973/44/177 0/5760/1149/44/0 0/3231/3678/0/44 3230/3679/44/0/0
    {"EUC_PC", "0/5801/1152/0/0 0/5802/1151/0/0 0/3247/3706/0/0 3246/3707/0/0/0 1b8daaf3d260131c"},
    // 6941be8: 0/5759/973/44/177 0/5760/1149/44/0 0/3231/3678/0/44 3230/3679/44/0/0
    {"EUC_PC_line", "0/5801/1152/0/0 0/5802/1151/0/0 0/3247/3706/0/0 3246/3707/0/0/0 1b8daaf3d260131c"},
    // 6941be8: 0/5725/964/18/246 0/5726/1209/18/0 0/3222/3713/0/18 3221/3714/18/0/0
    {"EUC_DIY", "0/5741/1212/0/0 0/5742/1211/0/0 0/3238/3715/0/0 3237/3716/0/0/0 13078f32101aedc"},
    // 6941be8: 0/5725/964/18/246 0/5726/1209/18/0 0/3222/3713/0/18 3221/3714/18/0/0
    {"EUC_DIY_line", "0/5741/1212/0/0 0/5742/1211/0/0 0/3238/3715/0/0 3237/3716/0/0/0 13078f32101aedc"},
    // 6941be8: 0/5212/1671/49/21 0/5366/1543/44/0 0/3271/3638/0/44 3213/3696/44/0/0
    {"EUC_3digit", "0/5196/1757/0/0 0/5263/1690/0/0 0/3239/3714/0/0 3213/3740/0/0/0 2dc65dd68b713c3d"},
    // 6941be8: 0/5154/1729/49/21 0/5298/1569/49/37 0/3230/3679/0/44 3213/3696/44/0/0
    {"EUC_3digit_line", "0/5196/1757/0/0 0/5263/1690/0/0 0/3239/3714/0/0 3213/3740/0/0/0 2dc65dd68b713c3d"},
    // cd43cb8: 0/6523/430/0/0 0/3995/2958/0/0 3461/3492/0/0/0 0/5979/974/0/0
    // 6941be8: 0/6483/430/40/0 0/4884/2029/0/40 5939/974/40/0/0 0/5939/974/40/0
    {"ShiftJIS_alone", "0/6523/430/0/0 0/4884/2069/0/0 3461/3492/0/0/0 0/5979/974/0/0 18e50c7f16ac02a9"},
    {"ShiftJIS_alone_line", "0/6523/430/0/0 0/6523/430/0/0 5979/974/0/0/0 0/5979/974/0/0 f867a56705407734"},
    // 6941be8: 0/6476/452/25/0 0/5146/1781/0/26 5952/976/25/0/0 0/5933/995/25/0
    {"ShiftJIS_PC", "0/6501/452/0/0 0/5146/1807/0/0 4610/2343/0/0/0 0/5958/995/0/0 a6644da73406c1b1"},
    {"ShiftJIS_PC_line", "0/6521/432/0/0 0/6521/432/0/0 5978/975/0/0/0 0/5978/975/0/0 1f5dfb150fa40910"},
    {"ShiftJIS_DIY", "0/6521/432/0/0 0/6521/432/0/0 5978/975/0/0/0 0/5978/975/0/0 1f5dfb150fa40910"},
    {"ShiftJIS_DIY_line", "0/6521/432/0/0 0/6521/432/0/0 5978/975/0/0/0 0/5978/975/0/0 1f5dfb150fa40910"},
    {"ShiftJIS_3digit", "0/6517/436/0/0 0/6517/436/0/0 5976/977/0/0/0 0/5976/977/0/0 744fae3ecb11059c"},
    // 6941be8: 0/5808/1092/53/0 0/5166/1601/1/185 5923/977/53/0/0 0/5272/1628/53/0
    {"ShiftJIS_3digit_line", "0/5891/1062/0/0 0/5199/1754/0/0 4658/2295/0/0/0 0/5350/1603/0/0 578e24e66c77ea30"},
    // cd43cb8: 6870/83/0/0/0 0/6877/76/0/0 0/6892/61/0/0 0/6892/61/0/0
    // 6941be8: 6892/38/23/0/0 0/6897/33/23/0 0/6892/38/23/0 0/6892/38/22/1
    {"UTF8_alone", "6870/83/0/0/0 0/6899/54/0/0 0/6892/61/0/0 0/6892/61/0/0 750f2a3957537913"},
    // 6941be8: 6892/38/23/0/0 0/6897/33/23/0 0/6892/38/23/0 0/6892/38/22/1
    {"UTF8_alone_line", "6892/61/0/0/0 0/6899/54/0/0 0/6892/61/0/0 0/6892/61/0/0 5a9173f868f60543"},
    // 6941be8: 6951/0/2/0/0 0/6951/0/2/0 0/6897/54/2/0 0/6892/59/2/0
    {"UTF8_PC", "6892/61/0/0/0 0/6953/0/0/0 0/6897/56/0/0 0/6892/61/0/0 dcbdb55bdcd59968"},
    // 6941be8: 6951/0/2/0/0 0/6951/0/2/0 0/6897/54/2/0 0/6892/59/2/0
    {"UTF8_PC_line", "6892/61/0/0/0 0/6953/0/0/0 0/6897/56/0/0 0/6892/61/0/0 dcbdb55bdcd59968"},
    // 6941be8: 6951/0/2/0/0 0/6951/0/2/0 0/6897/54/2/0 0/6892/59/2/0
    {"UTF8_DIY", "6892/61/0/0/0 0/6953/0/0/0 0/6897/56/0/0 0/6892/61/0/0 dcbdb55bdcd59968"},
    // 6941be8: 6951/0/2/0/0 0/6951/0/2/0 0/6897/54/2/0 0/6892/59/2/0
    {"UTF8_DIY_line", "6892/61/0/0/0 0/6953/0/0/0 0/6897/56/0/0 0/6892/61/0/0 dcbdb55bdcd59968"},
    // 6941be8: 6881/35/37/0/0 0/5741/1100/23/89 0/6705/211/37/0 0/6705/211/36/1
    {"UTF8_3digit", "6892/61/0/0/0 0/5800/1153/0/0 0/6727/226/0/0 0/6722/231/0/0 6310c5fead30dd55"},
    // 6941be8: 6884/35/33/1/0 0/6869/50/23/11 0/6881/38/34/0 0/6881/38/33/1
    {"UTF8_3digit_line", "6865/88/0/0/0 0/6926/27/0/0 0/6897/56/0/0 0/6892/61/0/0 49bd2e22f124f1e4"},
};

class TextEncoTables : public testing::TestWithParam<Setting> {};

TEST_P(TextEncoTables, EveryCharacterOpensAsWrittenOrIsAskedAbout) {
    const Setting s = GetParam();
    Counts counts;
    for (const std::string& c : characters(s.written)) open(s.before + c + s.after, s.written, counts);
    std::cout << "[counts] " << s.written << " \"" << s.before << "\" + c + \"" << (*s.after ? "\\n" : "")
              << "\": openings " << counts.openings << ", wrong at once " << counts.wrongAtOnce
              << ", asked without a right button " << counts.noRightButton << ", own row Return wrong "
              << counts.ownReturnWrong << ", own row asked " << counts.ownAsked << "\n";
    for (const std::string& e : counts.examples) std::cout << "  " << e << "\n";
    // Every opening as the table of what the judgement gives says, which
    // keeps the changes against the main before named (above).
    const std::string name = settingName(testing::TestParamInfo<Setting>(s, 0));
    std::ostringstream seen;
    for (size_t r = 0; r < counts.outcomes.size(); ++r) {
        seen << (r ? " " : "");
        for (size_t o = 0; o < counts.outcomes[r].size(); ++o) seen << (o ? "/" : "") << counts.outcomes[r][o];
    }
    seen << " " << std::hex << counts.digest;
    const auto expected = kOpenings.find(name);
    ASSERT_NE(expected, kOpenings.end()) << name;
    EXPECT_EQ(seen.str(), expected->second) << name;
    EXPECT_GT(counts.openings, 4 * 6000);
    EXPECT_EQ(counts.wrongAtOnce, 0);
    EXPECT_EQ(counts.noRightButton, 0);
    EXPECT_EQ(counts.ownReturnWrong, 0);
}

std::vector<Setting> settings() {
    std::vector<Setting> all;
    for (const char* written : {"EUC", "Shift-JIS", "UTF-8"})
        for (const char* before : {"", "PC", "DIY", "3"})
            for (const char* after : {"", "\n"}) all.push_back({written, before, after});
    return all;
}

std::string settingName(const testing::TestParamInfo<Setting>& info) {
    std::string name = info.param.written;
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    name += std::string("_") + (*info.param.before ? info.param.before : "alone");
    if (name.back() == '3') name += "digit";
    return name + (*info.param.after ? "_line" : "");
}

INSTANTIATE_TEST_SUITE_P(AloneAndAfterAscii, TextEncoTables, testing::ValuesIn(settings()), settingName);

} // namespace
