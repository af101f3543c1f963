#pragma once
// Text encodings by the program's names, conversion between them, and a
// guesser for Japanese text that carries no mark.
//
// Names (compared ignoring case):
//   "Shift-JIS"  Shift-JIS with the vendor extensions (code page 932)
//   "UTF-8"      UTF-8
//   "UTF-16"     UTF-16: read honouring a byte-order mark, big-endian without
//                one; written big-endian without a mark
//   "UTF-16LE"   the same, little-endian without a mark
//   "EUC"        EUC-JP
//   "JIS"        ISO-2022-JP
//   "デフォルト"  the default encoding, UTF-8; so is any name not listed
//   "Auto"       as the source name of gEncText only: the guessed encoding
//
// Byte strings carry no mark here; "marking" text as UTF-8 leaves its bytes
// alone. Bytes that are not valid in the source encoding become U+FFFD;
// characters the target cannot hold become "?". Nothing here throws.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TextEnco {

// Converts text from the encoding named by from to the one named by to;
// "Auto" as from takes the guess of gEncTextGetEnc.
std::string gEncText(const std::string& text, const std::string& from, const std::string& to);

// Converts text between two named encodings. Text whose two encodings share
// an internet name comes back unchanged.
std::string gEncTextEtc(const std::string& text, const std::string& from, const std::string& to);

// The program's name for the guessed encoding: "Shift-JIS", "UTF-16",
// "UTF-8", or "デフォルト" for anything else (EUC-JP and ISO-2022-JP among
// them) and when nothing fits.
std::string gEncTextGetEnc(const std::string& text);

// The text as UTF-8 when it is guessed to be Shift-JIS or UTF-16 of either
// byte order (the fallback internet name stands in when nothing fits), else
// unchanged.
std::string gEncUTF8alt(const std::string& text, const std::string& fallback);

// The same bytes, taken as UTF-8. Nothing is converted or checked.
std::string gEncDefUTF8(const std::string& text);

// The internet name of a named encoding ("Shift_JIS", "UTF-8", "UTF-16",
// "EUC-JP", "ISO-2022-JP"; the default encoding's for other names).
std::string gInternetName(const std::string& name);

// The Japanese-encoding guess by internet name: "UTF-8", "UTF-16" (a
// byte-order mark of either order, or big-endian without one), "UTF-16LE"
// (little-endian without a mark), "Shift_JIS", "EUC-JP", "ISO-2022-JP", or ""
// when nothing fits. Pure ASCII counts as UTF-8; an empty text guesses
// nothing. In order: byte-order mark, escape sequences, zero bytes of UTF-16,
// UTF-8 validity (also two-byte UTF-8 that reads as words of Latin, Greek
// or Cyrillic letters as today's alphabets write them, with a vowel), a
// score of the Shift-JIS, EUC-JP and UTF-8 readings, UTF-16 without a mark,
// and last the ICU detector. The readings and the detector look at 64 KB
// of a longer text (from its first non-ASCII byte when that lies further
// in), so the guess costs the same for any length.
std::string GuessJapaneseEncoding(std::string_view bytes);

// Whether every byte sequence of the bytes is one the named encoding
// defines: a reading turns none of them into U+FFFD. (An empty text reads
// cleanly in every encoding.)
bool ReadsCleanly(std::string_view bytes, const std::string& name);

// The program's name for an encoding GuessJapaneseEncoding names ("UTF-8",
// "UTF-16", "UTF-16LE", "Shift-JIS", "EUC", "JIS"); "" for none.
std::string NameOfGuess(const std::string& guess);

// Why a text may not read right in the encoding a user chose for it.
struct EncodingDoubt {
    bool chosenUnclean = false;  // some bytes do not read in the chosen encoding
    std::string likely;          // the most plausible other encoding, in which
                                 // the text reads otherwise; "" for none
    std::vector<std::string> offered;  // what the question offers, its default
                                       // first; empty where nothing reads the
                                       // bytes (they are only told of)
};

// Whether a reading is a text: it fits (every byte sequence read) and is
// signs and words each of letters that one language writes by ICU's locale
// data (a Japanese word mixing kanji and kana of either width, ASCII letters
// or one Greek letter against such a word: "CD返却", "β版"; letters of one
// alphabet side by side, a letter of an alphabet standing alone); the signs
// of the Japanese code tables (JIS X 0208's punctuation, symbols, full-width
// digits and letters, code page 932's row 13: "①", "㌔", "Ⅲ", "㈱") stand
// anywhere. Kanji that make no word of ICU's Japanese dictionary, three or
// more together or in two or more words, or three or more alone whatever
// stands between them, most making no word, are none; a kanji of code page
// 932's vendor rows makes the words its standard form makes ("髙橋" is
// "高橋", "濵田" "濱田"). A sign of a script's own (a radical of Yi) away
// from its letters, a modifier symbol, and any control character but tab,
// line ends and form feed are none either.
//
// Dropping the question is one rule, weighed before every other: nothing
// is asked only where the chosen reading is a text, free of control
// characters, and no other reading (UTF-8, Shift JIS, EUC-JP, UTF-16 of
// either byte order without a mark) is a text about as plausible; where
// the chosen reading is one letter or sign beyond ASCII (two bytes beyond
// ASCII of an eight-bit encoding, one character of UTF-16) every other
// reading that is a text is about as plausible, whatever the guess says.
// Otherwise the question offers the chosen first and every other reading
// that is a text about as plausible after it, the more plausible first. How
// plausible a reading is comes from ICU's Japanese dictionary: what its
// Japanese letters cost broken into words as ICU's word breaking breaks
// them (half-width katakana as their full-width forms), kanji in no word
// costing more. Another text is about as plausible where it costs at most a
// little more than the chosen, and, where the guess takes the chosen UTF-8
// for UTF-8 outright, its Japanese letters make a word; against a chosen
// reading of words of another script (Hangul) every text of the scripts
// the cost weighs is. Where the chosen reading does not fit or is no text,
// the most plausible other reading is the default (weighed: fits, holds no
// control character, is a text, costs less; between readings that are no
// text the Japanese guess's and the Japanese score) and every other that
// is a text is offered after it, then the chosen where it fits and there
// is room (or nothing else is offered); where no other reading is a text
// the chosen leads only where it is words of another script that a UTF-16
// reading counts as none (below); nothing is asked where it fits, is free
// of control characters, the guess agrees with it and no other reading is
// a text.
//
// Bytes without a byte-order mark are also read as UTF-16 of both byte
// orders and judged alike. There two bytes are one character whatever they
// are: against it ASCII characters cost as other signs do; a UTF-16
// reading whose letters make words throughout is taken outright where
// chosen (another reading must make a word to be offered, unless it is one
// letter or sign beyond ASCII), and only such a reading is offered beside a
// chosen eight-bit text of more than one letter or sign; a UTF-16 reading
// of other scripts' words (where the Japanese encodings' kanji, kana and
// signs land: Hangul, Yi, Vai) or of one letter standing alone counts as no
// text where another encoding reads the bytes cleanly. Through the UTF-16
// row the little-endian reading is the default where both byte orders read
// as texts and it is the more plausible (one character of two bytes keeps
// big-endian), and where the big-endian reading is no text and it is the
// most plausible of the other readings.
std::optional<EncodingDoubt> DoubtAboutEncoding(std::string_view bytes, const std::string& chosen);

} // namespace TextEnco
