#pragma once
// The program's own text cipher for preference files, data files and the
// contents of card and board documents.
//
// Pair form (Encode/Decode): every byte becomes two characters of a
// 62-character alphabet, mixed with a seed derived from the key and with the
// byte's 1-based position. Texts of at most kMaxPairBytes bytes round-trip.
//
// Shift form (nEncode/nDecode): every byte is shifted by the key byte at the
// same position (the key repeating); the length is kept and any byte value
// round-trips.
//
// Every constant of the cipher is defined once, in enigma.cpp. The two keys
// are settings: PrefKey() and ContentKey() answer the built-in values unless
// the environment variables QUILMERET_PREF_KEY / QUILMERET_CONTENT_KEY hold
// a non-empty text of printable ASCII characters, or a program (a test) sets
// an override with SetKeyOverrides(). Files written by another program open
// only when its constants and keys match these.
//
// All functions are free of shared state apart from the key settings and may
// be called from any thread. Byte strings are std::string of raw bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Enigma {

// The longest text the pair form takes: from position 3,840 on a pair can no
// longer hold the mixed value.
inline constexpr size_t kMaxPairBytes = 3839;

// The key settings.
std::string PrefKey();
std::string ContentKey();
// The built-in keys (the settings' defaults).
std::string DefaultPrefKey();
std::string DefaultContentKey();
// Overrides both key settings; std::nullopt gives a key back to its
// environment variable / built-in value. Meant for tests and tools.
void SetKeyOverrides(std::optional<std::string> prefKey, std::optional<std::string> contentKey);

// Seed derived from the key, 0 to 100.
int64_t Initialize(std::string_view key);

// Pair form. Encode answers "" for a text longer than kMaxPairBytes (no
// caller passes one; the preference writers check lengths before).
std::string Encode(std::string_view text, std::string_view key);
// Encode's characters for a text of at most kMaxPairBytes bytes, written
// to out[0] to out[2 * text.size() - 1]; seed is Initialize(key), so that a
// writer of many texts derives it once.
void EncodeInto(std::string_view text, int64_t seed, char* out);
// Decode reads the input in pairs; a character outside the alphabet counts
// as digit 0 and a lone last character is ignored. It never fails.
std::string Decode(std::string_view text, std::string_view key);
// The plain bytes of a text that is exactly Encode's answer for them (even
// length, alphabet characters only, every pair the value of a byte at its
// position, no more than kMaxPairBytes pairs): true and plain set. False,
// plain unspecified, for any other text. seed is Initialize(key).
bool DecodeExact(std::string_view text, int64_t seed, std::string& plain);

// Shift form; an empty key leaves the bytes unchanged.
std::string nEncode(std::string_view text, std::string_view key);
std::string nDecode(std::string_view text, std::string_view key);

// Whether c is a character of the pair form's alphabet.
bool IsAlphabetChar(char c);

} // namespace Enigma
