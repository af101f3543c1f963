#include "foundation/japanesewords.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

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

// Names written with the kanji that code page 932's vendor rows add (NEC's
// selection and IBM's) weigh as the same names in their standard forms:
// the dictionary's words are found in them, the other letters cost alike.
// A vendor form standing by itself is the rare letter it is.
TEST(JapaneseWords, VendorKanjiMakeTheWordsTheirStandardFormsMake) {
    const struct {
        const char* vendor;
        const char* standard;
    } names[] = {
        {"髙橋聡", "高橋聡"}, {"濵田圭", "濱田圭"},   {"栁田隆", "柳田隆"},     {"山﨑葵", "山崎葵"},
        {"德永亮", "徳永亮"}, {"瀨戸一郎", "瀬戸一郎"}, {"增田花子", "増田花子"}, {"黑木", "黒木"},
        {"靑山", "青山"},     {"淸水", "清水"},       {"髙﨑", "高崎"},         {"宮﨑", "宮崎"},
    };
    for (const auto& n : names) {
        const Broken vendor = broken(n.vendor), standard = broken(n.standard);
        EXPECT_EQ(vendor.cost, standard.cost) << n.vendor;
        EXPECT_EQ(vendor.wordLetters, standard.wordLetters) << n.vendor;
        EXPECT_EQ(vendor.looseKanji, standard.looseKanji) << n.vendor;
        EXPECT_GT(vendor.wordLetters, 0) << n.vendor;
    }
    // The compatibility ideographs of the vendor rows ("隆" U+F9DC) are
    // their standard forms by normalisation.
    EXPECT_EQ(broken("栁田\xEF\xA7\x9C").cost, broken("柳田隆").cost);
    // Standing by itself a vendor form is no word of the dictionary, as it
    // was: not the common kanji its standard form is.
    EXPECT_EQ(broken("髙").cost, TextEnco::JapaneseWords::kUnknownCost);
    EXPECT_LT(broken("高").cost, broken("髙").cost);
}

// Every vendor form is a kanji of code page 932's vendor rows, every
// standard form one of JIS X 0208, and no standard form is itself a vendor
// form.
TEST(JapaneseWords, VendorFormsAreKanjiOfTheVendorRowsAndTheirStandardFormsOfJisX0208) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* sjis = ucnv_open("windows-31j", &err);
    UConverter* euc = ucnv_open("EUC-JP", &err);
    ASSERT_TRUE(U_SUCCESS(err));
    const auto bytes = [&](UConverter* cnv, UChar32 c) {
        const icu::UnicodeString u(c);
        char out[8];
        UErrorCode e = U_ZERO_ERROR;
        ucnv_resetFromUnicode(cnv);
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
        const int32_t n = ucnv_fromUChars(cnv, out, sizeof out, u.getBuffer(), u.length(), &e);
        return U_SUCCESS(e) ? std::string(out, size_t(n)) : std::string();
    };
    int forms = 0;
    for (UChar32 c = 0x3400; c <= 0xFAFF; ++c) {
        const UChar32 standard = TextEnco::JapaneseWords::standardForm(c);
        if (standard == c) continue;
        ++forms;
        const std::string vendor = bytes(sjis, c), jis = bytes(euc, standard);
        ASSERT_EQ(vendor.size(), 2u) << std::hex << c;
        EXPECT_TRUE(std::string("\xED\xEE\xFA\xFB\xFC").find(vendor[0]) != std::string::npos) << std::hex << c;
        ASSERT_EQ(jis.size(), 2u) << std::hex << standard;
        EXPECT_TRUE(uint8_t(jis[0]) >= 0xB0 && uint8_t(jis[0]) <= 0xF4) << std::hex << standard;
        EXPECT_EQ(TextEnco::JapaneseWords::standardForm(standard), standard) << std::hex << standard;
    }
    EXPECT_GE(forms, 40);
    ucnv_close(sjis);
    ucnv_close(euc);
}
