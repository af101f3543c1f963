// Items of container entries, the header entry, and the text helpers the
// readers use.
#include "docshared/containerheader.h"
#include "docshared/entrystream.h"
#include "docshared/numbertext.h"
#include "foundation/enigma.h"
#include "support/carddocentries.h"
#include "support/volumewriter.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using docshared::EntryStream;
using testsupport::EntryWriter;

TEST(TextToNumber, ReadsTheNumberTheTextBeginsWith) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},           {"12", 12},        {"12abc", 12},    {"abc12", 0},   {"出来事", 0},
        {"  7", 7},        {"\t-3", -3},      {"+4", 4},        {"-", 0},       {".5", 0.5},
        {"12.", 12},       {"3.75x", 3.75},   {"2.018e+3", 2018}, {"1e", 1},    {"1e+", 1},
        {"e+3", 0},        {"0x10", 0},       {"2021/05/03", 2021}, {"1.5e-3", 0.0015},
        {"1e999", INFINITY}, {"1e-999", 0},
    };
    // Each case reads only the number the text starts with. Leading blanks and a sign are taken,
    // but digits after a letter are not, so "abc12" gives 0 and "0x10" stops at the 0. An exponent
    // without digits is dropped, so "1e+" gives 1. A value too large or too small for a double
    // gives infinity or zero.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(docshared::TextToNumber(c.text), c.value) << c.text;
    // The integer form truncates toward zero, so -7.9 gives -7, and it saturates at the largest
    // 64-bit value instead of wrapping.
    EXPECT_EQ(docshared::TextToInteger("-7.9"), -7);
    EXPECT_EQ(docshared::TextToInteger("1e30"), INT64_MAX);
    // NaN has no integer value, so it becomes 0.
    EXPECT_EQ(docshared::TruncateToInteger(NAN), 0);
}

TEST(NthField, TakesFieldsByPositionWithEmptyOnes) {
    // Field numbers start at 1. Field 0, or a number past the last field, gives an empty text
    // rather than an error.
    EXPECT_EQ(docshared::NthField("card:x:enigma", ":", 1), "card");
    EXPECT_EQ(docshared::NthField("card:x:enigma", ":", 3), "enigma");
    EXPECT_EQ(docshared::NthField("card:x:enigma", ":", 4), "");
    EXPECT_EQ(docshared::NthField("card", ":", 2), "");
    // Two tabs side by side enclose an empty second field, so separators are not merged and "c"
    // stays the third field.
    EXPECT_EQ(docshared::NthField("a\t\tc", "\t", 2), "");
    EXPECT_EQ(docshared::NthField("a\t\tc", "\t", 3), "c");
    EXPECT_EQ(docshared::NthField("", ":", 1), "");
    EXPECT_EQ(docshared::NthField("abc", ":", 0), "");
}

TEST(EntryStream, ReadsEveryItemKindAsWritten) {
    EntryWriter w;
    // The stream carries no item tags, so the reads below must follow exactly this order of
    // writes.
    w.int32(-5).int32(0x12345678).pstring("").pstring("abc").block("").block(std::string("\0\1\2", 3));
    w.encPString("日本語").encDecimal(12).encDecimalText("").encDecimalText("x");
    w.integerList({3, -4, 5}).integerList({}).stringList({"one", "", "三"});
    // An empty PString takes one byte, an empty block four.
    EXPECT_EQ(EntryWriter().pstring("").bytes().size(), 1u);
    EXPECT_EQ(EntryWriter().block("").bytes().size(), 4u);
    // So one enciphered one-digit decimal takes two bytes, which the remaining() checks further
    // down rely on.
    EXPECT_EQ(EntryWriter().integerList({}).bytes().size(), 2u);  // the count "0"

    EntryStream s(w.bytes());
    EXPECT_EQ(s.readInt32(), -5);
    EXPECT_EQ(s.readInt32(), 0x12345678);
    EXPECT_EQ(s.readPString(), "");
    EXPECT_EQ(s.readPString(), "abc");
    EXPECT_EQ(s.readBlock(), "");
    EXPECT_EQ(s.readBlock(), std::string("\0\1\2", 3));
    EXPECT_EQ(s.readEncipheredPString(), "日本語");
    EXPECT_EQ(s.readEncipheredDecimal(), 12.0);
    // Enciphered decimal texts go through the number reading tested above, so "" and "x" both read
    // as 0.
    EXPECT_EQ(s.readEncipheredDecimal(), 0.0);
    EXPECT_EQ(s.readEncipheredDecimal(), 0.0);
    EXPECT_EQ(s.readIntegerList(), (std::vector<int64_t>{3, -4, 5}));
    EXPECT_TRUE(s.readIntegerList().empty());
    EXPECT_EQ(s.readStringList(), (std::vector<std::string>{"one", "", "三"}));
    // atEnd with no overrun means every written byte was consumed by a matching read.
    EXPECT_TRUE(s.atEnd());
    EXPECT_FALSE(s.overrun());
    // Reads past the end give zero and empty texts.
    EXPECT_EQ(s.readInt32(), 0);
    EXPECT_EQ(s.readPString(), "");
    EXPECT_EQ(s.readBlock(), "");
    EXPECT_EQ(s.readEncipheredDecimal(), 0.0);
    EXPECT_TRUE(s.readIntegerList().empty());
    EXPECT_TRUE(s.overrun());
}

TEST(EntryStream, DamagedCountsAndLengthsStayInsideTheEntry) {
    // A block length beyond the entry, a negative one, a PString length
    // beyond it.
    EntryStream beyond(EntryWriter().int32(1000000).raw("abc").bytes());
    // A length past the entry yields the bytes that are there, "abc", and flags the overrun.
    EXPECT_EQ(beyond.readBlock(), "abc");
    EXPECT_TRUE(beyond.overrun());

    EntryStream negative(EntryWriter().int32(-9).raw("abc").bytes());
    // A negative length reads nothing but still consumes its four length bytes, which leaves the
    // three bytes of "abc".
    EXPECT_EQ(negative.readBlock(), "");
    EXPECT_FALSE(negative.overrun());
    EXPECT_EQ(negative.remaining(), 3u);

    EntryStream shortP(std::string("\x09" "ab", 3));
    // A PString length of 9 with only two bytes left gives those two bytes and leaves the stream
    // at its end.
    EXPECT_EQ(shortP.readPString(), "ab");
    EXPECT_TRUE(shortP.atEnd());

    // A huge list count is cut to what the entry can hold, quickly.
    EntryStream huge(EntryWriter().encDecimal(2000000000).encDecimal(7).encDecimal(8).bytes());
    // The count 2000000000 is bounded first, and the result holds only the two items present, 7
    // and 8, with no zero-filled tail.
    EXPECT_EQ(huge.readIntegerList(), (std::vector<int64_t>{7, 8}));
    EntryStream hugeStrings(EntryWriter().encDecimalText("9e300").encPString("a").bytes());
    // The count "9e300" reads as a huge double, is bounded the same way, and yields just "a".
    EXPECT_EQ(hugeStrings.readStringList(), (std::vector<std::string>{"a"}));
    EntryStream negList(EntryWriter().encDecimal(-3).encDecimal(1).bytes());
    EXPECT_TRUE(negList.readIntegerList().empty());
    // A negative count gives an empty list after the count is consumed; the two bytes left are the
    // unread enciphered 1.
    EXPECT_EQ(negList.remaining(), 2u);

    EntryStream counts(std::string(10, 'x'));
    // boundCount limits a count to the remaining bytes divided by the item size. With 10 bytes and
    // size 4, 100 becomes 2 and 1 stays 1. A negative count becomes 0, and size 0 leaves the count
    // as given.
    EXPECT_EQ(counts.boundCount(-1, 4), 0);
    EXPECT_EQ(counts.boundCount(100, 4), 2);
    EXPECT_EQ(counts.boundCount(1, 4), 1);
    EXPECT_EQ(counts.boundCount(100, 0), 100);
}

TEST(EntryStream, PaddingKeepsLongArraysWhole) {
    std::vector<int64_t> shortList{1, 2};
    // Padding appends zeros up to the declared size and never shortens a longer list, so 60 items
    // stay 60 against a declared 51.
    docshared::PadToDeclaredSize(shortList, 5);
    EXPECT_EQ(shortList, (std::vector<int64_t>{1, 2, 0, 0, 0}));
    std::vector<int64_t> longList(60, 9);
    docshared::PadToDeclaredSize(longList, 51);
    EXPECT_EQ(longList.size(), 60u);
}

TEST(ContainerHeader, ReadsKindMarkAndPasswordFromTheHeaderEntry) {
    QTemporaryDir dir;
    testsupport::VolumeWriter w;
    // The header text's first field is the kind word, and a third field "enigma" marks the
    // enciphered form; the password "no" counts as none.
    w.addFile("header", testsupport::HeaderEntry("card:3:enigma", "secret"));
    w.addFile("plain", testsupport::HeaderEntry("board", "no"));
    w.addFolder("folder");
    // The volume is written to a path inside the temporary folder and goes away with it when the
    // test ends.
    platform::FolderItem f(dir.path().toStdString() + "/doc");
    ASSERT_TRUE(w.writeTo(f));
    auto vol = platform::VirtualVolume::open(f);
    ASSERT_TRUE(vol);

    auto h = docshared::ReadContainerHeader(vol->root().child("header"));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->kind(), "card");
    EXPECT_TRUE(h->isKind("card"));
    EXPECT_FALSE(h->isKind("board"));
    EXPECT_TRUE(h->enigma());
    EXPECT_EQ(h->password, "secret");
    EXPECT_TRUE(h->hasPassword());

    auto p = docshared::ReadContainerHeader(vol->root().child("plain"));
    ASSERT_TRUE(p);
    // A header with only the kind word has no third field, so it is not enciphered.
    EXPECT_EQ(p->kind(), "board");
    EXPECT_FALSE(p->enigma());
    EXPECT_FALSE(p->hasPassword());

    // A missing entry, a folder and a default-built entry all give no header instead of failing.
    EXPECT_FALSE(docshared::ReadContainerHeader(vol->root().child("missing")));
    EXPECT_FALSE(docshared::ReadContainerHeader(vol->root().child("folder")));
    EXPECT_FALSE(docshared::OpenEntry(platform::VolumeEntry()));
}
