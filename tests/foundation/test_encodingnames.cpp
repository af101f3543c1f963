// Names written with the kanji that code page 932's vendor rows add (髙 﨑
// 德 栁 濵 瀨 and the like), as family names with given names of one and two
// kanji, parted by a space, an ideographic space or nothing, written in
// every encoding that holds them (Shift JIS as Windows writes it and in
// NEC's selection, EUC-JP as ICU writes it, UTF-8, UTF-16 of both byte
// orders with and without a mark) and opened through each row of the open
// panel: Return through the name's own row opens it as written, and
// through another row nothing opens as other characters without a question
// and a button of every question opens it as written.
#include "foundation/textenco.h"

#include "support/encodingcases.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kFamilyNames[] = {
    "髙橋", "髙田", "髙木", "髙野", "髙山", "髙島", "髙井", "髙松", "山﨑", "宮﨑", "川﨑", "岡﨑", "長﨑", "﨑山",
    "德永", "德田", "德川", "德山", "德丸", "栁田", "栁沢", "栁川", "栁井", "濵田", "濵口", "濵野", "濵崎", "長濵",
    "瀨戸", "瀨川", "瀨尾", "廣瀨", "增田", "增井", "黑田", "黑木", "黑川", "靑木", "靑山", "淸水", "淸田", "髙﨑"};

// Given names of one kanji ("隆" also as the vendor rows' compatibility
// ideograph U+F9DC) and of two ("一郞" with a vendor kanji).
const char* const kGivenNames[] = {"聡", "圭", "隆", "葵", "亮", "誠", "茂", "薫", "翔", "仁", "学", "望",
                                   "\xEF\xA7\x9C", "一郎", "花子", "太郎", "美咲", "健太", "陽子", "直樹",
                                   "由美", "大輔", "恵子", "一郞"};

const char* const kSeparators[] = {" ", "\xE3\x80\x80", ""};

// Shift JIS with the vendor rows' characters in NEC's selection (lead bytes
// ED, EE) where Windows writes IBM's (FA to FC).
std::string necSelected(const std::string& sjis) {
    static const std::map<std::string, std::string> nec = [] {
        std::map<std::string, std::string> m;
        for (const int lead : {0xED, 0xEE})
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const std::string bytes = {char(lead), char(trail)};
                if (!TextEnco::ReadsCleanly(bytes, "Shift-JIS")) continue;
                const std::string ibm =
                    TextEnco::gEncText(TextEnco::gEncText(bytes, "Shift-JIS", "UTF-8"), "UTF-8", "Shift-JIS");
                if (ibm != bytes) m[ibm] = bytes;
            }
        return m;
    }();
    std::string out;
    for (size_t i = 0; i < sjis.size();) {
        const auto c = static_cast<unsigned char>(sjis[i]);
        const size_t n = ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) && i + 1 < sjis.size() ? 2 : 1;
        const auto found = nec.find(sjis.substr(i, n));
        out += found != nec.end() ? found->second : sjis.substr(i, n);
        i += n;
    }
    return out;
}

struct Written {
    const char* name;
    std::string bytes;
    std::string ownRow;  // the panel row whose reading (or default) is the name's own
};

std::vector<Written> writings(const std::string& text) {
    const std::string sjis = TextEnco::gEncText(text, "UTF-8", "Shift-JIS");
    const std::string be = TextEnco::gEncText(text, "UTF-8", "UTF-16");
    const std::string le = TextEnco::gEncText(text, "UTF-8", "UTF-16LE");
    return {{"Shift JIS", sjis, "Shift-JIS"},
            {"Shift JIS (NEC)", necSelected(sjis), "Shift-JIS"},
            {"EUC-JP", TextEnco::gEncText(text, "UTF-8", "EUC"), "EUC"},
            {"UTF-8", text, "UTF-8"},
            {"UTF-16BE", be, "UTF-16"},
            {"UTF-16LE", le, "UTF-16"},
            {"UTF-16BE with a mark", "\xFE\xFF" + be, "UTF-16"},
            {"UTF-16LE with a mark", "\xFF\xFE" + le, "UTF-16"}};
}

} // namespace

TEST(TextEncoNames, NamesWithVendorKanjiOpenAsWrittenInEveryEncodingThroughEveryRow) {
    using testsupport::MemoOutcome;
    std::map<std::string, std::array<int, 5>> own, other;
    std::vector<std::string> faults;
    long openings = 0;
    for (const char* family : kFamilyNames)
        for (const char* given : kGivenNames)
            for (const char* separator : kSeparators) {
                const std::string text = std::string(family) + separator + given + "\n";
                for (const Written& w : writings(text)) {
                    for (const std::string& row : testsupport::kPanelRowEncodings) {
                        ++openings;
                        const MemoOutcome o = testsupport::OpeningOutcome(w.bytes, text, row);
                        const bool ownRow = row == w.ownRow;
                        ++(ownRow ? own : other)[w.name][size_t(o)];
                        const bool fault = ownRow ? o != MemoOutcome::RightAtOnce && o != MemoOutcome::AskedRightDefault
                                                  : o == MemoOutcome::WrongAtOnce || o == MemoOutcome::AskedNoButtonRight;
                        if (fault && faults.size() < 20)
                            faults.push_back(text.substr(0, text.size() - 1) + " in " + w.name + " through " + row +
                                             ": outcome " + std::to_string(int(o)));
                    }
                }
            }
    std::cout << "right at once / asked, right default / asked, wrong default, a button right / asked, no button "
                 "right / opened wrong\n";
    for (const auto& [name, counts] : own)
        std::cout << name << " through its own row: " << counts[0] << "/" << counts[1] << "/" << counts[2] << "/"
                  << counts[3] << "/" << counts[4] << "; through the others: " << other[name][0] << "/"
                  << other[name][1] << "/" << other[name][2] << "/" << other[name][3] << "/" << other[name][4] << "\n";
    for (const std::string& f : faults) std::cout << "  " << f << "\n";
    EXPECT_EQ(openings, long(std::size(kFamilyNames) * std::size(kGivenNames) * std::size(kSeparators)) * 8 * 4);
    EXPECT_TRUE(faults.empty());
}

// The names, byte for byte as Windows and ICU write them, and what
// the question offers for them.
TEST(TextEncoNames, TheVendorKanjiAreWrittenAsWindowsAndIcuWriteThem) {
    EXPECT_EQ(TextEnco::gEncText("濵田 圭\n", "UTF-8", "EUC"), "\xFA\xF0\xC5\xC4\x20\xB7\xBD\x0A");
    EXPECT_EQ(TextEnco::gEncText("髙橋 聡\n", "UTF-8", "Shift-JIS"), "\xFB\xFC\x8B\xB4\x20\x91\x8F\x0A");
    EXPECT_EQ(necSelected(TextEnco::gEncText("髙橋 聡\n", "UTF-8", "Shift-JIS")), "\xEE\xE0\x8B\xB4\x20\x91\x8F\x0A");
    EXPECT_EQ(TextEnco::gEncText("德田 聡\n", "UTF-8", "UTF-16LE"), std::string("\xB7\x5F\x30\x75\x20\x00\x61\x80\x0A\x00", 10));
}
