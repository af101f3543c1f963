#pragma once
// Japanese words as ICU's Japanese dictionary knows them: the dictionary its
// word breaking reads ("cjdict"), each word with a cost (a scaled negative
// logarithm of how often it is written). A stretch of Japanese letters is
// broken into words the way ICU's word breaking breaks it, and what the
// cheapest breaking costs tells how plausible the stretch is as Japanese.
#include <unicode/unistr.h>

namespace TextEnco::JapaneseWords {

// The cheapest way to break letters into words, as ICU's Japanese word
// breaking finds it: a word of the dictionary at its cost, a run of
// katakana as one word at a cost by its length, any other letter a word of
// its own at the highest cost. Half-width katakana count as their
// full-width forms, kana's iteration marks as the letters they repeat.
// Without ICU's dictionary every letter costs the highest.
struct Broken {
    long cost = 0;
    int letters = 0;      // code points, after full-width forms are taken
    int wordLetters = 0;  // those in words of two or more letters the dictionary holds
    int looseKanji = 0;   // kanji in no word of two or more letters, among other letters
};
Broken breakLetters(const icu::UnicodeString& letters);

// The kanji of JIS X 0208 whose other form a kanji of code page 932's
// vendor rows is ("髙" -> "高", "﨑" -> "崎", "德" -> "徳", "濵" -> "濱"),
// else the letter itself. breakLetters finds in a vendor form the words of
// two or more letters its standard form makes ("髙橋" is "高橋").
UChar32 standardForm(UChar32 c);

// The cost of a letter that is no word of the dictionary (ICU's), and about
// what a rare kanji standing alone costs.
constexpr long kUnknownCost = 255;
constexpr long kRareKanjiCost = 80;

} // namespace TextEnco::JapaneseWords
