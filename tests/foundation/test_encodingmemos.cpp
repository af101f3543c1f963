// The short memos of the fixture (tests/data/encoding/memos.txt), each in
// the encodings its kind is written in, opened through each row of the open
// panel by the judgement the question rests on and what the question shows:
// what every opening comes to, against a table that names each change from
// the main before.
#include "foundation/textenco.h"

#include "support/encodingcases.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

// By the memos' kind and encoding, and by row (UTF-8, UTF-16, Shift JIS,
// EUC): right at once / asked, right default / asked, wrong default but a
// button right / asked, no button right / opened wrong; then a digest of
// the outcomes in turn. Where the main before gave other counts, they stand
// above the row. Every opening that changed:
//
// Against cd43cb8 (21 openings, none worse): asked, wrong default -> right
// default through the UTF-16 row: Shift JIS two-kanji words and names
// (来週, 電話, 投票, ...) and the Greek "ΐ", whose big-endian UTF-16 reading
// is no text; the little-endian one, kanji that make no word, was the
// default, the most plausible reading of all is now.
//
// Against 6941be8, what the one-letter-or-sign rule and the alphabet rules
// brought: 55 own-row openings asked where they opened at once (Shift JIS
// words and names of two bytes a character, whose UTF-16 reading is a text
// too; Latin UTF-8 memos of one two-byte letter, whose EUC-JP reading is a
// kanji), 2 statements in EUC-JP through the Shift JIS row now right by
// default, and two right defaults lost: the Shift JIS "ﾐｽ" through the
// UTF-8 row ("н" is a text) and the UTF-8 "Żółw" through the Shift JIS
// row (the row's reading is a text), each asked with a right button.
const std::map<std::string, std::string> kOpenings = {
    {"cyrillic in UTF-8", "24/0/0/0/0 0/24/0/0/0 0/22/2/0/0 0/24/0/0/0 1ccf2e1036080425"},
    // cd43cb8: 19/8/0/0/0 0/19/8/0/0 0/19/8/0/0 0/19/8/0/0
    // 6941be8: 20/7/0/0/0 0/19/8/0/0 0/19/8/0/0 0/19/8/0/0
    {"greek in UTF-8", "19/8/0/0/0 0/20/7/0/0 0/19/8/0/0 0/19/8/0/0 893810c223ef8ee1"},
    {"japanese in UTF-8", "13/0/0/0/0 0/13/0/0/0 0/12/1/0/0 0/13/0/0/0 3ca1d6132558c84b"},
    {"kana in EUC", "0/133/1/0/0 0/131/3/0/0 0/104/30/0/0 131/3/0/0/0 72ed07f2b0cfcd1c"},
    // 6941be8: 0/118/16/0/0 0/119/15/0/0 97/37/0/0/0 0/65/69/0/0
    {"kana in Shift-JIS", "0/117/17/0/0 0/119/15/0/0 97/37/0/0/0 0/65/69/0/0 b7c996e60d2b2247"},
    {"kanji in EUC", "0/580/1/0/0 0/580/1/0/0 0/391/190/0/0 575/6/0/0/0 c8dbb50e0a693444"},
    // cd43cb8: 0/581/0/0/0 0/506/75/0/0 571/10/0/0/0 0/581/0/0/0
    // 6941be8: 0/581/0/0/0 0/523/58/0/0 581/0/0/0/0 0/581/0/0/0
    {"kanji in Shift-JIS", "0/581/0/0/0 0/523/58/0/0 571/10/0/0/0 0/581/0/0/0 12d4e864ca3c38fc"},
    // 6941be8: 124/2/0/0/0 0/126/0/0/0 1/104/21/0/0 1/111/14/0/0
    {"latin in UTF-8", "108/18/0/0/0 0/126/0/0/0 1/103/22/0/0 1/111/14/0/0 201289c740bba32f"},
    {"names in EUC", "0/84/14/0/0 0/84/14/0/0 0/29/69/0/0 41/57/0/0/0 7693ae8a51353ad"},
    // cd43cb8: 0/94/4/0/0 0/74/24/0/0 62/36/0/0/0 0/79/19/0/0
    // 6941be8: 0/94/4/0/0 0/76/22/0/0 79/19/0/0/0 0/79/19/0/0
    {"names in Shift-JIS", "0/94/4/0/0 0/76/22/0/0 62/36/0/0/0 0/79/19/0/0 fbd11963989c7528"},
    // 6941be8: 0/37/0/0/0 0/37/0/0/0 0/34/3/0/0 37/0/0/0/0
    {"statements in EUC", "0/37/0/0/0 0/37/0/0/0 0/36/1/0/0 37/0/0/0/0 d669a88e036869d"},
    {"statements in Shift-JIS", "0/37/0/0/0 0/37/0/0/0 33/4/0/0/0 0/32/5/0/0 7bdeddb556fdc175"},
    {"words in EUC", "0/134/2/0/0 0/134/2/0/0 0/105/31/0/0 124/12/0/0/0 c0e45c4395b605fa"},
    // cd43cb8: 0/133/3/0/0 0/117/19/0/0 121/15/0/0/0 0/128/8/0/0
    // 6941be8: 0/133/3/0/0 0/118/18/0/0 132/4/0/0/0 0/128/8/0/0
    {"words in Shift-JIS", "0/133/3/0/0 0/118/18/0/0 121/15/0/0/0 0/128/8/0/0 b67695817ac415c3"},
};

} // namespace

TEST(TextEncoMemos, EveryMemoOpensThroughEveryRowAsTheTableSays) {
    std::map<std::string, std::array<std::array<long, 5>, 4>> outcomes;
    std::map<std::string, uint64_t> digests;
    for (const testsupport::Memo& m : testsupport::Memos()) {
        const std::string group = m.kind + " in " + m.encoding;
        uint64_t& digest = digests.try_emplace(group, 0xcbf29ce484222325).first->second;
        for (size_t r = 0; r < testsupport::kPanelRowEncodings.size(); ++r) {
            const auto o = size_t(testsupport::OpeningOutcome(m.bytes, m.text, testsupport::kPanelRowEncodings[r]));
            ++outcomes[group][r][o];
            digest = (digest ^ o) * 0x100000001b3;
        }
    }
    ASSERT_EQ(outcomes.size(), kOpenings.size());
    for (const auto& [group, rows] : outcomes) {
        std::ostringstream seen;
        for (size_t r = 0; r < rows.size(); ++r) {
            seen << (r ? " " : "");
            for (size_t o = 0; o < rows[r].size(); ++o) seen << (o ? "/" : "") << rows[r][o];
        }
        seen << " " << std::hex << digests[group];
        const auto expected = kOpenings.find(group);
        ASSERT_NE(expected, kOpenings.end()) << group;
        EXPECT_EQ(seen.str(), expected->second) << group;
    }
}
