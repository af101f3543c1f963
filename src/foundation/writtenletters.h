#pragma once
// The table of letters languages write, as the text-encoding guess reads it
// and as make-letter-table builds it from ICU's locale data when the program
// is built: a code-point trie (fast type, 32-bit values) whose value for a
// letter is
//   bits 11..31  the set of languages writing it (an index into the masks)
//   bits 2..10   its run class (RunClass)
//   bit 1        whether it is a kanji Japanese writes only as one of JIS
//                X 0208's second level or of code page 932's extensions
//                (not in its exemplar sets)
//   bit 0        whether it is a vowel of an alphabet
// and 0 for a character no language writes as a letter.
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace TextEnco::Letters {

// A run of a word's letters is of one kind of writing. Letters that belong
// to no script of their own (marks, the long vowel mark of kana) join the
// run they stand in.
enum RunClass : uint32_t {
    kJoins = 0,
    kLatin = 1,
    kGreek = 2,
    kCyrillic = 3,
    kJapanese = 4,       // kanji, hiragana, katakana
    kHalfWidthKana = 5,
    kOtherScript = 6,    // + the script's code
};

constexpr uint32_t value(uint32_t languages, uint32_t runClass, bool secondLevelKanji, bool vowel) {
    return languages << 11 | runClass << 2 | (secondLevelKanji ? 2 : 0) | (vowel ? 1 : 0);
}
constexpr uint32_t languagesOf(uint32_t value) { return value >> 11; }
constexpr uint32_t runClassOf(uint32_t value) { return (value >> 2) & 0x1FF; }
constexpr bool secondLevelKanjiOf(uint32_t value) { return value & 2; }
constexpr bool vowelOf(uint32_t value) { return value & 1; }

inline bool isAlphabet(uint32_t cls) { return cls == kLatin || cls == kGreek || cls == kCyrillic; }

// The run class of a character by its script.
inline uint32_t scriptClass(UChar32 c) {
    UErrorCode err = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &err);
    if (U_FAILURE(err)) return kJoins;
    switch (script) {
    case USCRIPT_LATIN: return kLatin;
    case USCRIPT_GREEK: return kGreek;
    case USCRIPT_CYRILLIC: return kCyrillic;
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA: return kJapanese;
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED: {
        // Kana's long vowel and iteration marks belong to kana by their
        // script extensions.
        UScriptCode ext[8];
        err = U_ZERO_ERROR;
        const int32_t n = uscript_getScriptExtensions(c, ext, 8, &err);
        for (int32_t k = 0; U_SUCCESS(err) && k < n; ++k)
            if (ext[k] == USCRIPT_HIRAGANA || ext[k] == USCRIPT_KATAKANA || ext[k] == USCRIPT_HAN) return kJapanese;
        return kJoins;
    }
    default: return kOtherScript + uint32_t(script);
    }
}

} // namespace TextEnco::Letters
