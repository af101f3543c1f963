#include "foundation/japanesewords.h"

#include <gtest/gtest.h>

namespace {

using TextEnco::JapaneseWords::Broken;
using TextEnco::JapaneseWords::breakLetters;

Broken broken(const char* utf8) { return breakLetters(icu::UnicodeString::fromUTF8(utf8)); }

} // namespace

// Words of ICU's dictionary cost less than letters that make none, and
// their letters are counted; kanji in no word among other letters are
// counted as such, a kanji standing alone is not.
TEST(JapaneseWords, WordsOfTheDictionaryCostLessThanLettersThatMakeNone) {
    const struct {
        const char* word;     // a word of the dictionary
        const char* letters;  // the same bytes read in another encoding
    } pairs[] = {
        {"暖房", "證匁袷"},    // UTF-8 read as Shift JIS
        {"家賃", "ｲﾈﾄﾂ"},      // EUC-JP read as Shift JIS
        {"レンタル", "尺爵実勺"},  // half-width katakana of EUC-JP read as Shift JIS
        {"タクシー", "生式"},
    };
    for (const auto& p : pairs) {
        const Broken word = broken(p.word), letters = broken(p.letters);
        EXPECT_LT(word.cost, letters.cost) << p.word << " " << p.letters;
        EXPECT_GT(word.wordLetters, 0) << p.word;
        EXPECT_EQ(letters.wordLetters, 0) << p.letters;
    }
    EXPECT_EQ(broken("證匁袷").looseKanji, 3);
    EXPECT_EQ(broken("清兵").looseKanji, 2);
    EXPECT_EQ(broken("山田").looseKanji, 0);
    EXPECT_EQ(broken("柴").looseKanji, 0);
    EXPECT_EQ(broken("柴").letters, 1);
    EXPECT_EQ(broken("").cost, 0);
}

// Half-width katakana weigh as their full-width forms, kana's iteration
// marks as the letters they repeat, and a run of katakana that is no word
// costs at most what a rare kanji standing alone costs a letter.
TEST(JapaneseWords, HalfWidthKatakanaAndIterationMarksWeighAsTheLettersTheyStandFor) {
    const struct {
        const char* written;
        const char* as;
    } same[] = {
        {"ﾀｸｼｰ", "タクシー"}, {"ﾃﾞﾝｷﾘｮｳｷﾝ", "デンキリョウキン"}, {"ﾀｶﾊｼ", "タカハシ"},
        {"いすゞ", "いすず"},   {"ほゞ", "ほぼ"},                 {"ヽ", "ヽ"},
    };
    for (const auto& s : same) {
        EXPECT_EQ(broken(s.written).cost, broken(s.as).cost) << s.written;
        EXPECT_EQ(broken(s.written).letters, broken(s.as).letters) << s.written;
    }
    EXPECT_GT(broken("ほぼ").wordLetters, 0);
    EXPECT_LE(broken("ﾓﾘ").cost, 2 * TextEnco::JapaneseWords::kRareKanjiCost);
    EXPECT_LE(broken("ｽｲﾄﾞｳﾘｮｳｷﾝ").cost, 9 * TextEnco::JapaneseWords::kRareKanjiCost);
}
