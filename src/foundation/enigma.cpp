#include "foundation/enigma.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Enigma {

namespace {

// ---- The constants of the cipher, all in one place. ----

// The alphabet of the pair form: every digit and letter once. The character
// at index d stands for the digit d (0 to 61).
constexpr std::string_view kAlphabet = "uSHIFbAVe2vPgO4W8YURaody6XDfTtZ0KCxkB5lrMQ37zJhiE1wsmjN9pGLnqc";

// The permutation table of the seed derivation: 0 to 100, each once.
constexpr std::array<int, 101> kTable = {
    17, 59, 19, 16, 88, 76, 57, 99, 25, 73, 65, 40, 55, 34, 43, 96, 90, 52, 63, 74, 45,
    64, 6,  27, 83, 0,  68, 95, 36, 13, 86, 89, 51, 49, 21, 97, 38, 35, 50, 44, 48, 79,
    11, 82, 60, 75, 10, 92, 78, 4,  3,  24, 29, 28, 22, 20, 71, 15, 70, 8,  62, 61, 39,
    81, 58, 80, 33, 32, 9,  18, 5,  54, 67, 47, 100, 31, 30, 2, 69, 94, 1,  66, 26, 41,
    37, 98, 84, 93, 87, 23, 77, 72, 14, 7,  42, 56, 91, 53, 85, 12, 46};

// Subtracted from each key character: printable ASCII (32 to 126) gives 2 to 96.
constexpr int kKeyOffset = 30;

// The seed of an empty key.
constexpr int64_t kEmptyKeySeed = 57;

// The built-in keys: the preference key (a digit and a small letter) and the
// content key (a digit and two small letters).
constexpr const char* kPrefKey = "4k";
constexpr const char* kContentKey = "7rw";

// Environment variables that override the built-in keys.
constexpr const char* kPrefKeyVar = "QUILMERET_PREF_KEY";
constexpr const char* kContentKeyVar = "QUILMERET_CONTENT_KEY";

// ---- Derived tables. ----

constexpr int kRadix = 62;

struct DigitTable {
    std::array<int, 256> digit{};
    constexpr DigitTable() {
        for (auto& d : digit) d = -1;
        for (size_t i = 0; i < kAlphabet.size(); ++i)
            digit[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
};
constexpr DigitTable kDigits;

static_assert(kAlphabet.size() == kRadix);

// The pair of characters of every value a pair holds (its two digits).
struct PairTable {
    std::array<std::array<char, 2>, kRadix * kRadix> pair{};
    constexpr PairTable() {
        for (size_t v = 0; v < pair.size(); ++v) pair[v] = {kAlphabet[v / kRadix], kAlphabet[v % kRadix]};
    }
};
constexpr PairTable kPairs;

constexpr bool tableIsPermutation() {
    std::array<bool, 101> seen{};
    for (int v : kTable) {
        if (v < 0 || v > 100 || seen[v]) return false;
        seen[v] = true;
    }
    return true;
}
static_assert(tableIsPermutation());

constexpr bool alphabetIsComplete() {
    int count = 0;
    for (int d : kDigits.digit) count += d >= 0;
    return count == kRadix;
}
static_assert(alphabetIsComplete());

// ---- Key settings. ----

std::mutex& keyMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& prefOverride() {
    static std::optional<std::string> k;
    return k;
}
std::optional<std::string>& contentOverride() {
    static std::optional<std::string> k;
    return k;
}

bool usableKey(std::string_view k) {
    if (k.empty()) return false;
    for (char c : k)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

std::string keySetting(const std::optional<std::string>& override, const char* var, const char* builtIn) {
    if (override) return *override;
    if (const char* v = std::getenv(var); v && usableKey(v)) return v;
    return builtIn;
}

// A key character's addend, 0 to 100 (printable ASCII gives its byte value
// less the offset; anything else is folded into the table's range).
int keyValue(char c) {
    int v = (static_cast<unsigned char>(c) - kKeyOffset) % 101;
    return v < 0 ? v + 101 : v;
}

std::string shift(std::string_view text, std::string_view key, int direction) {
    std::string out(text);
    if (key.empty()) return out;
    const size_t n = key.size();
    for (size_t i = 0; i < out.size(); ++i) {
        int c = static_cast<unsigned char>(out[i]);
        int k = static_cast<unsigned char>(key[i % n]);
        out[i] = static_cast<char>(static_cast<unsigned char>((c + direction * (k - 64)) & 0xFF));
    }
    return out;
}

} // namespace

std::string DefaultPrefKey() { return kPrefKey; }
std::string DefaultContentKey() { return kContentKey; }

std::string PrefKey() {
    std::lock_guard lock(keyMutex());
    return keySetting(prefOverride(), kPrefKeyVar, kPrefKey);
}

std::string ContentKey() {
    std::lock_guard lock(keyMutex());
    return keySetting(contentOverride(), kContentKeyVar, kContentKey);
}

void SetKeyOverrides(std::optional<std::string> prefKey, std::optional<std::string> contentKey) {
    std::lock_guard lock(keyMutex());
    prefOverride() = std::move(prefKey);
    contentOverride() = std::move(contentKey);
}

int64_t Initialize(std::string_view key) {
    if (key.empty()) return kEmptyKeySeed;
    // The first character is the starting index and then the first addend.
    int s = keyValue(key.front());
    for (char c : key) {
        s = kTable[static_cast<size_t>(s)] + keyValue(c);
        if (s > 100) s -= 101;
    }
    return s;
}

bool IsAlphabetChar(char c) { return kDigits.digit[static_cast<unsigned char>(c)] >= 0; }

std::string Encode(std::string_view text, std::string_view key) {
    if (text.size() > kMaxPairBytes) return {};
    std::string out(text.size() * 2, '\0');
    EncodeInto(text, Initialize(key), out.data());
    return out;
}

// Each byte is mixed with the seed and its 1-based position; the two digits
// of the mixed value are its pair. Within kMaxPairBytes the position keeps
// to 12 bits and the seed to 7, so the value stays below 3,840.
void EncodeInto(std::string_view text, int64_t seed, char* out) {
    const auto key = static_cast<size_t>(seed);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t position = 1; position <= text.size(); ++position, out += 2)
        std::memcpy(out, kPairs.pair[*in++ ^ key ^ position].data(), 2);
}

std::string Decode(std::string_view text, std::string_view key) {
    const int64_t seed = Initialize(key);
    std::string out;
    out.reserve(text.size() / 2);
    int64_t n = 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        ++n;
        int d1 = kDigits.digit[static_cast<unsigned char>(text[i])];
        int d2 = kDigits.digit[static_cast<unsigned char>(text[i + 1])];
        if (d1 < 0) d1 = 0;
        if (d2 < 0) d2 = 0;
        const int64_t v = (static_cast<int64_t>(d1) * kRadix + d2) ^ (seed ^ n);
        out.push_back(static_cast<char>(static_cast<unsigned char>(v & 0xFF)));
    }
    return out;
}

// Encode gives back a pair exactly when its value, unmixed, is a byte.
bool DecodeExact(std::string_view text, int64_t seed, std::string& plain) {
    if (text.size() % 2 != 0 || text.size() / 2 > kMaxPairBytes) return false;
    plain.resize(text.size() / 2);
    const auto key = static_cast<size_t>(seed);
    for (size_t n = 1; n <= plain.size(); ++n) {
        const int d1 = kDigits.digit[static_cast<unsigned char>(text[2 * n - 2])];
        const int d2 = kDigits.digit[static_cast<unsigned char>(text[2 * n - 1])];
        if (d1 < 0 || d2 < 0) return false;
        const size_t v = (static_cast<size_t>(d1) * kRadix + static_cast<size_t>(d2)) ^ (key ^ n);
        if (v > 0xFF) return false;
        plain[n - 1] = static_cast<char>(v);
    }
    return true;
}

std::string nEncode(std::string_view text, std::string_view key) { return shift(text, key, +1); }
std::string nDecode(std::string_view text, std::string_view key) { return shift(text, key, -1); }

} // namespace Enigma
