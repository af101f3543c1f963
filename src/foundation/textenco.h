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
    std::string likely;          // the encoding the text looks like, when it
                                 // reads otherwise in it; "" for none
    bool keepChosen = false;     // the chosen reading is clean text of
                                 // alphabets, which the guess does not weigh:
                                 // the likely one is only another choice
};

// Nothing when the bytes read cleanly in the chosen encoding and the
// Japanese guess agrees with it: it names the same encoding, names none, or
// one in which the text reads the same (plain ASCII, or UTF-16 with a
// byte-order mark under either UTF-16 name). A clean reading in letters and
// signs of alphabets (Latin, Greek, Cyrillic, Hebrew, ...; no Japanese, no
// control characters) that the guess reads otherwise keeps the chosen
// encoding (keepChosen); so does a Shift-JIS or EUC-JP reading of plausible
// Japanese where the guess is two-byte UTF-8 that is no clean text, or the
// other Japanese encoding on no better a score.
std::optional<EncodingDoubt> DoubtAboutEncoding(std::string_view bytes, const std::string& chosen);

} // namespace TextEnco
