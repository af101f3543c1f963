#include "foundation/enigma.h"
#include "shell/prefrecords.h"
#include "support/prefwriter.h"

#include <gtest/gtest.h>

#include <limits>

using shell::PrefRecordReader;
using shell::PrefRecordWriter;

namespace {
const std::string kKey = Enigma::PrefKey();
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b) s.push_back(static_cast<char>(c));
    return s;
}
} // namespace

TEST(PrefRecords, HandCheckedBytes) {
    // Under the key "4k": "pref" enciphers to "HSHuSzSE" (see the cipher's
    // known answers); an item is its length byte and those bytes, a block
    // a big-endian 32-bit length and the bytes.
    PrefRecordWriter w("4k");
    w.writeItem("pref");
    w.writeItem("");
    w.writeBlock("pref");
    w.writeBlock("");
    EXPECT_EQ(w.data(), bytes({8}) + "HSHuSzSE" + bytes({0}) + bytes({0, 0, 0, 8}) + "HSHuSzSE" +
                            bytes({0, 0, 0, 0}));

    PrefRecordReader r(w.data(), "4k");
    std::string a, b, c, d;
    EXPECT_TRUE(r.readItem(a));
    EXPECT_TRUE(r.readItem(b));
    EXPECT_TRUE(r.readBlock(c));
    EXPECT_TRUE(r.readBlock(d));
    EXPECT_EQ(a, "pref");
    EXPECT_EQ(b, "");
    EXPECT_EQ(c, "pref");
    EXPECT_EQ(d, "");
    EXPECT_FALSE(r.readItem(a));  // the end of the data
    EXPECT_EQ(a, "pref");         // untouched
}

TEST(PrefRecords, NumbersRoundTrip) {
    const int64_t values[] = {0, 1, -1, 101, -4096, std::numeric_limits<int64_t>::max(),
                              std::numeric_limits<int64_t>::min()};
    PrefRecordWriter w(kKey);
    for (int64_t v : values) EXPECT_TRUE(w.writeNumber(v));
    PrefRecordReader r(w.data(), kKey);
    for (int64_t v : values) {
        int64_t got = 7;
        ASSERT_TRUE(r.readNumber(got));
        EXPECT_EQ(got, v);
    }
    // A negative number is its decimal text with a minus sign.
    PrefRecordWriter neg(kKey);
    neg.writeNumber(-12);
    EXPECT_EQ(neg.data(), testsupport::ItemBytes("-12"));
}

TEST(PrefRecords, NumberTextIsReadAsADecimal) {
    struct {
        const char* text;
        int64_t value;
    } cases[] = {{"42", 42},        {"-42", -42},      {"+7", 7},          {"3.9", 3},
                 {"-3.9", -3},      {"1e3", 1000},     {"12abc", 12},      {" 5", 5},
                 {"abc", 0},        {"", 0},           {"-", 0},           {"nan", 0},
                 {"1e300", std::numeric_limits<int64_t>::max()},
                 {"-1e300", std::numeric_limits<int64_t>::min()},
                 {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                 {"99999999999999999999", std::numeric_limits<int64_t>::max()}};
    for (const auto& c : cases) EXPECT_EQ(shell::PrefNumberFromText(c.text), c.value) << c.text;
}

TEST(PrefRecords, ValuesThatDoNotFitAreRefused) {
    PrefRecordWriter w(kKey);
    EXPECT_TRUE(w.writeItem(std::string(127, 'a')));
    EXPECT_EQ(static_cast<unsigned char>(w.data()[0]), 254);
    const std::string before = w.data();
    // 128 bytes need 256 enciphered bytes: no length byte holds that.
    EXPECT_FALSE(w.writeItem(std::string(128, 'a')));
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(w.data(), before);

    PrefRecordWriter b(kKey);
    EXPECT_TRUE(b.writeBlock(std::string(3839, 'x')));
    EXPECT_EQ(b.data().size(), 4u + 7678u);
    EXPECT_FALSE(b.writeBlock(std::string(3840, 'x')));
    EXPECT_TRUE(b.failed());

    // A long Japanese path (43 characters of three bytes) is too long for an item.
    std::string jp;
    for (int i = 0; i < 43; ++i) jp += "書";
    PrefRecordWriter j(kKey);
    EXPECT_FALSE(j.writeItem(jp));
    EXPECT_TRUE(j.writeBlock(jp));
}

TEST(PrefRecords, DamagedRecordsAreRefused) {
    using testsupport::RawBlock;
    using testsupport::RawItem;
    struct Case {
        std::string data;
        bool block;
    } cases[] = {
        {RawItem(10, "ab"), false},                     // 10 bytes announced, 4 there
        {std::string(), false},                         // nothing at all
        {RawBlock(-2, "ab"), true},                     // negative length
        {RawBlock(100, "ab"), true},                    // beyond the data
        {bytes({0, 0}), true},                          // no whole length
        {RawBlock(std::numeric_limits<int32_t>::max(), ""), true},
    };
    for (const auto& c : cases) {
        PrefRecordReader r(c.data, kKey);
        std::string out = "kept";
        EXPECT_FALSE(c.block ? r.readBlock(out) : r.readItem(out));
        EXPECT_EQ(out, "kept");
        EXPECT_TRUE(r.failed());
        EXPECT_FALSE(r.readItem(out));  // stays failed
    }
}

namespace {
struct Arrays {
    std::vector<int64_t> ints = std::vector<int64_t>(5, -1);
    std::vector<std::string> strings = std::vector<std::string>(4, "old");
    std::vector<std::string> pairs = std::vector<std::string>{"p"};
    shell::PrefFileTargets targets() { return {&ints, &strings, &pairs}; }
};

shell::PrefFileLayout layout(std::set<int> blocks = {1}) {
    shell::PrefFileLayout l;
    l.blockSlots = std::move(blocks);
    l.hasPairs = true;
    return l;
}

testsupport::PrefFileSpec smallSpec() {
    testsupport::PrefFileSpec s;
    s.header = "anything";
    s.ints = {1, 2, 3};
    s.strings = {"a", "long block value", "c"};
    s.blockSlots = {1};
    s.hasPairs = true;
    s.pairs = {"k1", "v1", "k2", "v2"};
    return s;
}
} // namespace

TEST(PrefRecords, FileReadsIntoItsSlots) {
    Arrays a;
    std::string data = testsupport::BuildPrefFile(smallSpec());
    shell::PrefReadResult r = shell::ReadPrefFile(data, layout(), a.targets(), kKey);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.header, "anything");  // any header is accepted
    EXPECT_EQ(a.ints, (std::vector<int64_t>{1, 2, 3, -1, -1}));
    EXPECT_EQ(a.strings, (std::vector<std::string>{"a", "long block value", "c", "old"}));
    EXPECT_EQ(a.pairs, (std::vector<std::string>{"k1", "v1", "k2", "v2"}));
    EXPECT_EQ(r.stringsRead, 3u);
}

TEST(PrefRecords, CountsAreClampedToTheArrays) {
    // More integers and strings than the arrays hold: the extras are read
    // and dropped, and the sections after them still come out right.
    auto spec = smallSpec();
    spec.ints = {1, 2, 3, 4, 5, 6, 7};
    spec.strings = {"a", "b", "c", "d", "e", "f"};
    Arrays a;
    std::string data = testsupport::BuildPrefFile(spec);
    shell::PrefReadResult r = shell::ReadPrefFile(data, layout(), a.targets(), kKey);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(a.ints, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.strings, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(a.pairs, (std::vector<std::string>{"k1", "v1", "k2", "v2"}));

    // A negative count reads nothing of its section.
    spec = smallSpec();
    spec.ints = {};
    spec.intCount = -3;
    Arrays b;
    data = testsupport::BuildPrefFile(spec);
    r = shell::ReadPrefFile(data, layout(), b.targets(), kKey);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(b.ints, std::vector<int64_t>(5, -1));
    EXPECT_EQ(b.strings[0], "a");
}

TEST(PrefRecords, ReadingStopsAtTheEndOfTheData) {
    // Counts that announce more than the file holds: what is there is read,
    // the rest keeps its previous value, nothing hangs or allocates wildly.
    auto spec = smallSpec();
    spec.intCount = 1'000'000'000'000;
    spec.strings = {};
    spec.stringCount = 0;
    spec.hasPairs = false;
    Arrays a;
    std::string data = testsupport::BuildPrefFile(spec);
    shell::PrefReadResult r = shell::ReadPrefFile(data, layout(), a.targets(), kKey);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(a.ints, (std::vector<int64_t>{1, 2, 3, 0, -1}));  // "0" was the string count
    EXPECT_EQ(a.strings, std::vector<std::string>(4, "old"));

    // A pair count far beyond the data resizes only to what it can hold.
    spec = smallSpec();
    spec.pairCount = std::numeric_limits<int64_t>::max();
    Arrays b;
    data = testsupport::BuildPrefFile(spec);
    r = shell::ReadPrefFile(data, layout(), b.targets(), kKey);
    EXPECT_FALSE(r.complete);
    EXPECT_LE(b.pairs.size(), data.size());
    EXPECT_EQ(b.pairs[0], "k1");
    EXPECT_EQ(r.pairsRead, 4u);

    // A block whose length runs past the end stops the read there.
    std::string cut = testsupport::ItemBytes("h") + testsupport::NumberBytes(1) +
                      testsupport::NumberBytes(9) + testsupport::NumberBytes(2) +
                      testsupport::ItemBytes("s0") + testsupport::RawBlock(500, "s1");
    Arrays c;
    r = shell::ReadPrefFile(cut, layout(), c.targets(), kKey);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(c.ints[0], 9);
    EXPECT_EQ(c.strings, (std::vector<std::string>{"s0", "old", "old", "old"}));
}

TEST(PrefRecords, APairCountTheDataDoesNotBearOutTakesNoMoreRoomThanTheItemsRead) {
    // 16 Mi pairs announced; what follows holds 4,096 items of 254 bytes
    // (about 1 MiB) and then a cut item. The pair array holds the items
    // read, and no room for the pairs the count claimed.
    auto spec = smallSpec();
    spec.pairs = {};
    spec.pairCount = int64_t{16} << 20;
    std::string data = testsupport::BuildPrefFile(spec);
    const std::string item = testsupport::ItemBytes(std::string(127, 'v'));
    for (int i = 0; i < 4096; ++i) data += item;
    data += testsupport::RawItem(200, "cut");
    Arrays a;
    const shell::PrefReadResult r = shell::ReadPrefFile(data, layout(), a.targets(), kKey);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(r.pairsRead, 4096u);
    EXPECT_EQ(a.pairs.size(), 4096u);
    EXPECT_LE(a.pairs.capacity(), 2 * a.pairs.size());
    EXPECT_EQ(a.pairs.back(), std::string(127, 'v'));

    // Cut inside a pair: the pairs read, the last one completed with "".
    data = testsupport::BuildPrefFile(spec) + testsupport::ItemBytes("k") + testsupport::ItemBytes("v") +
           testsupport::ItemBytes("k2");
    Arrays b;
    EXPECT_FALSE(shell::ReadPrefFile(data, layout(), b.targets(), kKey).complete);
    EXPECT_EQ(b.pairs, (std::vector<std::string>{"k", "v", "k2", ""}));
}

TEST(PrefRecords, PairCountOfZeroKeepsThePairs) {
    for (int64_t k : {0, -2}) {
        auto spec = smallSpec();
        spec.pairs = {};
        spec.pairCount = k;
        Arrays a;
        std::string data = testsupport::BuildPrefFile(spec);
        EXPECT_TRUE(shell::ReadPrefFile(data, layout(), a.targets(), kKey).complete);
        EXPECT_EQ(a.pairs, std::vector<std::string>{"p"});
    }
}
