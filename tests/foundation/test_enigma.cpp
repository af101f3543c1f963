#include "foundation/enigma.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

std::string allBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
    return s;
}

std::string repeatBytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    return s;
}

bool onlyAlphabet(const std::string& s) {
    for (char c : s)
        if (!Enigma::IsAlphabetChar(c)) return false;
    return true;
}

const std::string kJapanese = "日";  // three bytes in UTF-8

} // namespace

TEST(Enigma, KnownAnswers) {
    // Worked by hand from the constants: "4k" -> 22 -> table[22] + 22 = 28 ->
    // table[28] + 77 = 113 - 101 = 12.
    EXPECT_EQ(Enigma::Initialize("4k"), 12);
    EXPECT_EQ(Enigma::Initialize("7rw"), 25);
    EXPECT_EQ(Enigma::Initialize(""), 57);
    EXPECT_EQ(Enigma::Initialize("a"), 99);  // one character, used twice
    EXPECT_EQ(Enigma::Encode("pref", "4k"), "HSHuSzSE");
    EXPECT_EQ(Enigma::Encode(kJapanese, "4k"), "I1HtHh");
    // The same byte at two positions gives two different pairs.
    EXPECT_EQ(Enigma::Encode("AA", "7rw"), "SfST");
    const std::string in("\x00\x01\xff\xe6\x97\xa5", 6);
    EXPECT_EQ(Enigma::nEncode(in, "7rw"), std::string("\xf7\x33\x36\xdd\xc9\xdc", 6));
}

TEST(Enigma, BuiltInKeysHaveTheirShape) {
    const std::string p = Enigma::DefaultPrefKey();
    const std::string c = Enigma::DefaultContentKey();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_TRUE(p[0] >= '0' && p[0] <= '9');
    EXPECT_TRUE(p[1] >= 'a' && p[1] <= 'z');
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[0] >= '0' && c[0] <= '9');
    EXPECT_TRUE(c[1] >= 'a' && c[1] <= 'z' && c[2] >= 'a' && c[2] <= 'z');
}

TEST(Enigma, SeedStaysInRangeForEveryKey) {
    // Every printable single character and pair, plus bytes no caller passes.
    for (int a = 0; a < 256; ++a) {
        std::string k1(1, static_cast<char>(a));
        int64_t s = Enigma::Initialize(k1);
        EXPECT_GE(s, 0);
        EXPECT_LE(s, 100);
        for (int b = 32; b < 127; ++b) {
            s = Enigma::Initialize(k1 + static_cast<char>(b));
            ASSERT_GE(s, 0);
            ASSERT_LE(s, 100);
        }
    }
}

TEST(Enigma, PairFormRoundTrips) {
    const std::string keys[] = {"", "4k", "7rw", "x", "~~~~ ~~~", Enigma::PrefKey()};
    const std::string texts[] = {"", "a", kJapanese, allBytes(), repeatBytes(1000),
                                 repeatBytes(Enigma::kMaxPairBytes), "ヒラギノ角ゴ ProN W3"};
    for (const auto& k : keys) {
        for (const auto& t : texts) {
            std::string e = Enigma::Encode(t, k);
            ASSERT_EQ(e.size(), 2 * t.size()) << "key " << k;
            ASSERT_TRUE(onlyAlphabet(e));
            ASSERT_EQ(Enigma::Decode(e, k), t) << "key " << k << " size " << t.size();
        }
    }
    // Deterministic.
    EXPECT_EQ(Enigma::Encode("same", "4k"), Enigma::Encode("same", "4k"));
}

TEST(Enigma, PairFormRefusesTextsBeyondItsLimit) {
    EXPECT_EQ(Enigma::Encode(repeatBytes(Enigma::kMaxPairBytes + 1), "4k"), "");
    EXPECT_EQ(Enigma::Encode(repeatBytes(5000), "4k"), "");
}

// DecodeExact takes a text exactly when Decode gives bytes whose Encode is the
// text again: checked for every pair of characters (and two outside the
// alphabet) at the first, second, a middle and the last position a pair can
// stand at, behind pairs that decode.
TEST(Enigma, DecodeExactTakesJustTheTextsEncodeGives) {
    std::string characters;
    for (int c = 0; c < 256; ++c)
        if (Enigma::IsAlphabetChar(static_cast<char>(c))) characters.push_back(static_cast<char>(c));
    ASSERT_EQ(characters.size(), 62u);
    characters += "!\xff";
    struct Case {
        std::string key;
        size_t position;
    };
    std::vector<Case> cases;
    for (const std::string& key : {std::string(), std::string("4k"), std::string("7rw"), Enigma::PrefKey()})
        for (size_t position : {size_t(1), size_t(2), size_t(64), size_t(127)}) cases.push_back({key, position});
    cases.push_back({"4k", Enigma::kMaxPairBytes});
    for (const Case& c : cases) {
        SCOPED_TRACE("key \"" + c.key + "\" position " + std::to_string(c.position));
        const int64_t seed = Enigma::Initialize(c.key);
        const std::string before = Enigma::Encode(repeatBytes(c.position - 1), c.key);
        size_t taken = 0;
        for (char first : characters) {
            for (char second : characters) {
                const std::string text = before + first + second;
                const bool exact = onlyAlphabet(text) && Enigma::Encode(Enigma::Decode(text, c.key), c.key) == text;
                std::string plain = "left over";
                ASSERT_EQ(Enigma::DecodeExact(text, seed, plain), exact) << first << second;
                if (exact) EXPECT_EQ(plain, Enigma::Decode(text, c.key));
                taken += exact;
            }
        }
        EXPECT_EQ(taken, 256u);  // one pair for each byte
    }
    // A lone last character, and a pair past the last position, are no
    // cipher text; the empty text is that of no bytes.
    std::string plain = "left over";
    EXPECT_FALSE(Enigma::DecodeExact(Enigma::Encode("pref", "4k") + "H", Enigma::Initialize("4k"), plain));
    const std::string longest = Enigma::Encode(repeatBytes(Enigma::kMaxPairBytes), "4k");
    EXPECT_TRUE(Enigma::DecodeExact(longest, Enigma::Initialize("4k"), plain));
    EXPECT_EQ(plain, repeatBytes(Enigma::kMaxPairBytes));
    EXPECT_FALSE(Enigma::DecodeExact(longest + "uu", Enigma::Initialize("4k"), plain));
    EXPECT_TRUE(Enigma::DecodeExact("", Enigma::Initialize("4k"), plain));
    EXPECT_EQ(plain, "");
}

// EncodeInto writes Encode's characters and nothing past them.
TEST(Enigma, EncodeIntoWritesEncodesCharactersOnly) {
    for (const std::string& text : {std::string(), kJapanese, allBytes(), repeatBytes(Enigma::kMaxPairBytes)}) {
        std::string out(2 * text.size() + 1, '#');
        Enigma::EncodeInto(text, Enigma::Initialize("7rw"), out.data());
        EXPECT_EQ(out, Enigma::Encode(text, "7rw") + "#") << text.size();
    }
}

TEST(Enigma, DecodeOfForeignTextEnds) {
    // Characters outside the alphabet count as digit 0; a lone last character
    // is ignored. Either way the result is one byte per whole pair.
    EXPECT_EQ(Enigma::Decode("", "4k"), "");
    EXPECT_EQ(Enigma::Decode("H", "4k"), "");
    EXPECT_EQ(Enigma::Decode("HSHuS", "4k"), "pr");
    EXPECT_EQ(Enigma::Decode("!!", "4k").size(), 1u);
    EXPECT_EQ(Enigma::Decode("!!", "4k"), Enigma::Decode("uu", "4k"));  // 'u' is digit 0
    std::string junk;
    for (int i = 0; i < 256; ++i) junk.push_back(static_cast<char>(255 - i));
    EXPECT_EQ(Enigma::Decode(junk, "7rw").size(), 128u);
}

TEST(Enigma, WrongKeyGivesOtherBytesWithoutError) {
    std::string e = Enigma::Encode("Quilmeret", "4k");
    EXPECT_NE(Enigma::Decode(e, "5k"), "Quilmeret");
    EXPECT_EQ(Enigma::Decode(e, "5k").size(), 9u);
    std::string n = Enigma::nEncode("Quilmeret", "7rw");
    EXPECT_NE(Enigma::nDecode(n, "7rx"), "Quilmeret");
}

TEST(Enigma, ShiftFormKeepsLengthForEveryByte) {
    const std::string in = allBytes() + allBytes();
    for (const std::string& k : std::vector<std::string>{"7rw", "4k", "a", "\x7e\x20", Enigma::ContentKey()}) {
        std::string e = Enigma::nEncode(in, k);
        ASSERT_EQ(e.size(), in.size());
        ASSERT_EQ(Enigma::nDecode(e, k), in) << k;
    }
    EXPECT_EQ(Enigma::nEncode("", "7rw"), "");
    EXPECT_EQ(Enigma::nDecode("", "7rw"), "");
    // An empty key leaves the bytes alone.
    EXPECT_EQ(Enigma::nEncode(in, ""), in);
    // UTF-8 Japanese with small letters of the key wraps around and survives.
    const std::string jp = "書類フォルダ";
    EXPECT_EQ(Enigma::nDecode(Enigma::nEncode(jp, "7rw"), "7rw"), jp);
}

TEST(Enigma, ShiftFormUsesTheKeyCyclically) {
    // Bytes 0, 3, 6 use the first key character, and so on.
    const std::string in(7, '\x40');  // 64: shifted to the key byte itself
    EXPECT_EQ(Enigma::nEncode(in, "abc"), "abcabca");
    EXPECT_EQ(Enigma::nDecode("abcabca", "abc"), in);
}

TEST(Enigma, KeysAreSettings) {
    EXPECT_EQ(Enigma::PrefKey(), Enigma::DefaultPrefKey());
    EXPECT_EQ(Enigma::ContentKey(), Enigma::DefaultContentKey());

    setenv("QUILMERET_PREF_KEY", "9z", 1);
    setenv("QUILMERET_CONTENT_KEY", "", 1);  // empty: not usable, built-in stays
    EXPECT_EQ(Enigma::PrefKey(), "9z");
    EXPECT_EQ(Enigma::ContentKey(), Enigma::DefaultContentKey());
    setenv("QUILMERET_CONTENT_KEY", "bad\nkey", 1);  // control character: ignored
    EXPECT_EQ(Enigma::ContentKey(), Enigma::DefaultContentKey());

    Enigma::SetKeyOverrides(std::string("1a"), std::string("2bc"));
    EXPECT_EQ(Enigma::PrefKey(), "1a");
    EXPECT_EQ(Enigma::ContentKey(), "2bc");
    Enigma::SetKeyOverrides(std::nullopt, std::nullopt);
    EXPECT_EQ(Enigma::PrefKey(), "9z");

    unsetenv("QUILMERET_PREF_KEY");
    unsetenv("QUILMERET_CONTENT_KEY");
    EXPECT_EQ(Enigma::PrefKey(), Enigma::DefaultPrefKey());
}
