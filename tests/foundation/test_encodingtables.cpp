// Every character of JIS X 0208 and of code page 932's sign row (row 13),
// alone and after a few ASCII characters, with and without a line end,
// written in EUC-JP, Shift JIS and UTF-8, and opened through each row of the
// open panel by the judgement the question rests on: nothing opens as other
// characters without a question, every question has a button that opens
// the text as written, and Return through the text's own row opens it so.
#include "foundation/textenco.h"

#include "support/encodingcases.h"

#include <gtest/gtest.h>

#include <iostream>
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
    for (const std::string& row : testsupport::kPanelRowEncodings) {
        ++counts.openings;
        const auto shows = [&](const std::string& enc) { return TextEnco::gEncText(bytes, enc, "UTF-8") == text; };
        const std::optional<TextEnco::EncodingDoubt> doubt = TextEnco::DoubtAboutEncoding(bytes, row);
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
