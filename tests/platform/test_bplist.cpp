/*
 * Covers the plist layer: the binary writer's exact bytes, minimal integer, reference and offset
 * widths and scalar uniquing; the reader's handling of every type, shared objects, malformed
 * objects and trailers, nesting limits and random damage; BinaryPlistView, which looks at objects
 * in place and must agree with the reader; LazyBinaryPlist, which reads single objects from memory
 * or a file; the XML reader; and cross-checks with plistutil and Python's plistlib. Hand-made
 * files come from `assemble`, so the reader is tested against bytes the writer did not produce.
 */
#include "platform/bplist.h"
#include "platform/keyedarchivewriter.h"
#include "platform/process.h"
#include "support/applearchives.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

using namespace platform;

namespace platform {
// Readable failure messages.
void PrintTo(const PlistValue& v, std::ostream* os) {
    // gtest finds a PrintTo overload in the value's own namespace and uses it for failure
    // messages. Big unsigned integers get a "u" suffix, and data is cut to its first 16 bytes in
    // hex.
    switch (v.type()) {
    case PlistValue::Type::Null: *os << "null"; break;
    case PlistValue::Type::Boolean: *os << (v.toBool() ? "true" : "false"); break;
    case PlistValue::Type::Integer:
        if (v.isUnsignedBig()) *os << v.toUnsigned() << "u";
        else *os << v.toInteger();
        break;
    case PlistValue::Type::Real: *os << v.toReal() << "r"; break;
    case PlistValue::Type::Date: *os << "date(" << v.toDate() << ")"; break;
    case PlistValue::Type::Data: *os << "<" << v.toData().left(16).toHex().constData() << (v.toData().size() > 16 ? "...>" : ">"); break;
    case PlistValue::Type::String: *os << '"' << v.toString().toStdString() << '"'; break;
    case PlistValue::Type::Uid: *os << "UID(" << v.toUid() << ")"; break;
    case PlistValue::Type::Array:
        *os << "[";
        for (const auto& item : v.arrayItems()) { PrintTo(item, os); *os << ", "; }
        *os << "]";
        break;
    case PlistValue::Type::Dictionary:
        *os << "{";
        for (const auto& [key, item] : v.dictionaryEntries()) { *os << key.toStdString() << ": "; PrintTo(item, os); *os << ", "; }
        *os << "}";
        break;
    }
}
}  // namespace platform

namespace {

using Dict = PlistValue::Dictionary;
using Arr = PlistValue::Array;

using testsupport::AppleArchive;

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A binary plist assembled by hand from object bytes: offsets and trailer
// computed here, independently of the writer.
QByteArray assemble(const std::vector<QByteArray>& objects, int refSize = 1, std::uint64_t top = 0) {
    // The layout is the "bplist00" header, the objects in the given order, an offset table and a
    // 32-byte trailer. Trailer byte 6 holds the offset width and byte 7 the reference width; bytes
    // 8, 16 and 24 start the big-endian object count, top index and table offset. For example,
    // objects d10102, 5161, 1001 sit at offsets 8, 11, 13 and the table starts at 15.
    QByteArray out("bplist00");
    std::vector<std::uint64_t> offsets;
    for (const auto& o : objects) {
        offsets.push_back(std::uint64_t(out.size()));
        out += o;
    }
    const std::uint64_t table = std::uint64_t(out.size());
    // Every object starts before the table, so the table's own offset decides the width: below 256
    // one byte, below 65536 two, else four.
    const int offsetSize = table < 256 ? 1 : table < 65536 ? 2 : 4;
    for (auto off : offsets)
        for (int i = offsetSize - 1; i >= 0; --i) out += char((off >> (8 * i)) & 0xFF);
    QByteArray trailer(32, '\0');
    trailer[6] = char(offsetSize);
    trailer[7] = char(refSize);
    auto put = [&](int at, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) trailer[at + i] = char((v >> (8 * (7 - i))) & 0xFF);
    };
    put(8, objects.size());
    put(16, top);
    put(24, table);
    return out + trailer;
}

// The index is written big-endian in refSize bytes; any higher bytes are dropped.
QByteArray ref(std::uint64_t index, int refSize) {
    QByteArray r;
    for (int i = refSize - 1; i >= 0; --i) r += char((index >> (8 * i)) & 0xFF);
    return r;
}

// `at` counts from the start of the 32-byte trailer, and the value is written big-endian in
// `width` bytes.
void patchTrailer(QByteArray& bytes, int at, std::uint64_t value, int width) {
    const qsizetype base = bytes.size() - 32 + at;
    for (int i = 0; i < width; ++i) bytes[base + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

// One value of every type, nested, with the edges of the integer widths
// and of the one-nibble counts.
PlistValue everything(bool withNullAndLoneSurrogate = true) {
    // Integers sit on each side of the 1-, 2-, 4- and 8-byte boundaries. -1 and int64 min need the
    // 8-byte form, and uint64 max needs the 16-byte form. The 14- and 15-character strings
    // straddle the point where a count no longer fits the marker nibble, as the twenty-item array
    // does for arrays. The UIDs cross the 1-, 2- and 4-byte widths.
    Arr ints;
    for (std::int64_t v : {std::int64_t(0), std::int64_t(1), std::int64_t(255), std::int64_t(256),
                           std::int64_t(65535), std::int64_t(65536), std::int64_t(4294967295LL),
                           std::int64_t(4294967296LL), std::numeric_limits<std::int64_t>::max(), std::int64_t(-1),
                           std::numeric_limits<std::int64_t>::min()})
        ints.push_back(PlistValue::integer(v));
    ints.push_back(PlistValue::unsignedInteger(std::numeric_limits<std::uint64_t>::max()));
    Arr reals{PlistValue::real(0.5), PlistValue::real(-1e300), PlistValue::real(1.0 / 3.0),
              PlistValue::real(std::numeric_limits<double>::infinity())};
    Arr strings{PlistValue::string(QString()), PlistValue::string(QString(14, u'a')),
                PlistValue::string(QString(15, u'b')), PlistValue::string(QString(300, u'c')),
                PlistValue::string(QStringLiteral("日本語のテキスト")),
                PlistValue::string(QString::fromUtf8("\xF0\x9F\x98\x80 surrogate pair")),
                PlistValue::string(QString(QChar(0xD800)))};  // a lone surrogate survives
    // The lone surrogate is the last string, so dropping the back removes only it.
    if (!withNullAndLoneSurrogate) strings.pop_back();
    Arr datas{PlistValue::data(QByteArray()), PlistValue::data(QByteArray(15, '\x01')),
              PlistValue::data(QByteArray(70000, '\xFE'))};
    Arr uids{PlistValue::uid(0), PlistValue::uid(255), PlistValue::uid(256), PlistValue::uid(70000),
             PlistValue::uid(4294967295ULL)};
    Arr many;
    for (int i = 0; i < 20; ++i) many.push_back(PlistValue::integer(i));
    Dict entries{
        {QStringLiteral("null"), PlistValue::null()},
        {QStringLiteral("bools"), PlistValue::array({PlistValue::boolean(true), PlistValue::boolean(false)})},
        {QStringLiteral("ints"), PlistValue::array(ints)},
        {QStringLiteral("reals"), PlistValue::array(reals)},
        {QStringLiteral("date"), PlistValue::date(757382400.0)},
        {QStringLiteral("strings"), PlistValue::array(strings)},
        {QStringLiteral("datas"), PlistValue::array(datas)},
        {QStringLiteral("uids"), PlistValue::array(uids)},
        {QStringLiteral("twenty"), PlistValue::array(many)},
        {QStringLiteral("キー"), PlistValue::dictionary({{QStringLiteral("nested"), PlistValue::array({})}})},
    };
    // libplist and plistlib know no null, and plistlib cannot decode a lone
    // surrogate.
    if (!withNullAndLoneSurrogate) entries.erase(entries.begin());
    return PlistValue::dictionary(entries);
}

// Whether the object at index of the view is what the reader read there:
// its kind, count and bytes, and for a container the same for every item
// (a dictionary's values found by their keys); depth bounds the walk.
::testing::AssertionResult viewHolds(const BinaryPlistView& view, std::uint64_t index, const PlistValue& value,
                                     int depth = 0) {
    using Kind = BinaryPlistView::Kind;
    // The walk starts from the view's object and the value the reader built for the same index,
    // then follows references the same way the reader did. The check fails at the first
    // difference, naming the object index.
    const BinaryPlistView::Object o = view.object(index);
    auto fail = [&](const char* what) { return ::testing::AssertionFailure() << what << " at object " << index; };
    // Shared or cyclic structures cannot recurse without end: after 64 levels the walk stops with
    // a failure.
    if (depth > 64) return fail("too deep");
    switch (value.type()) {
    case PlistValue::Type::Integer:
        // Sixteen bytes (beyond the int64 range, or a negative one so
        // written) are no integer the view reads.
        if (o.kind == Kind::Other) return ::testing::AssertionSuccess();
        // The view keeps an integer as its 64-bit pattern, so it is compared with toUnsigned; -1
        // matches 0xFFFFFFFFFFFFFFFF.
        return o.kind == Kind::Integer && o.value == value.toUnsigned() ? ::testing::AssertionSuccess()
                                                                         : fail("integer");
    case PlistValue::Type::Uid:
        return o.kind == Kind::Uid && o.value == value.toUid() ? ::testing::AssertionSuccess() : fail("uid");
    case PlistValue::Type::Data:
        return o.kind == Kind::Data && QByteArray(reinterpret_cast<const char*>(o.payload), qsizetype(o.count)) ==
                                           value.toData()
                   ? ::testing::AssertionSuccess()
                   : fail("data");
    case PlistValue::Type::String: {
        const QString text = value.toString();
        // For both string forms the count is in characters: bytes for Latin-1, 16-bit units for
        // UTF-16.
        if (o.count != std::uint64_t(text.size())) return fail("string length");
        if (o.kind == Kind::Latin1String)
            return QString::fromLatin1(reinterpret_cast<const char*>(o.payload), qsizetype(o.count)) == text
                       ? ::testing::AssertionSuccess()
                       : fail("latin-1 string");
        if (o.kind != Kind::Utf16String) return fail("no string");
        // UTF-16 payloads are big-endian, high byte first.
        for (qsizetype k = 0; k < text.size(); ++k)
            if (char16_t((o.payload[2 * k] << 8) | o.payload[2 * k + 1]) != text[k].unicode()) return fail("units");
        // isText takes narrow text, so it is checked only for ASCII strings, in either stored
        // form.
        if (QtPrivate::isAscii(text) && !BinaryPlistView::isText(o, text.toStdString())) return fail("isText");
        return ::testing::AssertionSuccess();
    }
    case PlistValue::Type::Array: {
        if (o.kind != Kind::Array || o.count != value.arrayItems().size()) return fail("array");
        for (std::uint64_t k = 0; k < o.count; ++k) {
            const std::optional<std::uint64_t> item = view.reference(o, k);
            if (!item) return fail("array reference");
            if (auto r = viewHolds(view, *item, value.arrayItems()[k], depth + 1); !r) return r;
        }
        // An array has exactly `count` references; asking for the one at `count` must fail.
        return view.reference(o, o.count) ? fail("reference past the items") : ::testing::AssertionSuccess();
    }
    case PlistValue::Type::Dictionary: {
        // The reader keeps one entry of a key given twice.
        if (o.kind != Kind::Dictionary || o.count < value.dictionaryEntries().size()) return fail("dictionary");
        for (const auto& [key, entry] : value.dictionaryEntries()) {
            // find takes narrow key text, so non-ASCII keys are not looked up here.
            if (!QtPrivate::isAscii(key)) continue;
            const std::optional<BinaryPlistView::Object> found = view.find(o, key.toStdString());
            if (!found) return fail("key not found");
            // The value found is the one under that key: its kind and count.
            bool same = false;
            // Keys are references 0..count-1 and values count..2count-1. Every pair whose key
            // matches is checked in depth, and the search stops once one matches what find
            // returned.
            for (std::uint64_t k = 0; k < o.count && !same; ++k) {
                const std::optional<std::uint64_t> keyRef = view.reference(o, k);
                const std::optional<std::uint64_t> valueRef = view.reference(o, o.count + k);
                if (keyRef && valueRef && BinaryPlistView::isText(view.object(*keyRef), key.toStdString())) {
                    if (auto r = viewHolds(view, *valueRef, entry, depth + 1); !r) return r;
                    const BinaryPlistView::Object v = view.object(*valueRef);
                    same = v.kind == found->kind && v.count == found->count && v.value == found->value;
                }
            }
            if (!same) return fail("found another value");
        }
        return ::testing::AssertionSuccess();
    }
    default:
        // Null, booleans, reals and dates all have the kind Other in the view.
        return o.kind == Kind::Other ? ::testing::AssertionSuccess() : fail("not other");
    }
}

}  // namespace

TEST(BinaryPlist, EveryTypeRoundTrips) {
    const PlistValue value = everything();
    const auto bytes = writeBinaryPlist(value);
    ASSERT_TRUE(bytes);
    const auto back = readPlist(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, value);
    // Signedness and the unsigned 64-bit range survive.
    const auto& ints = back->find(u"ints")->arrayItems();
    // Index 10 is int64 min and index 11 uint64 max. The latter must come back flagged as big
    // unsigned, not as -1.
    EXPECT_EQ(ints[10].toInteger(), std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(ints[11].isUnsignedBig());
    EXPECT_EQ(ints[11].toUnsigned(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(back->find(u"strings")->arrayItems()[6].toString(), QString(QChar(0xD800)));
}

TEST(BinaryPlist, WritesTheLayoutByteForByte) {
    // {"a": 1}: the dictionary first, then its key, then its value.
    const auto bytes = writeBinaryPlist(PlistValue::dictionary({{QStringLiteral("a"), PlistValue::integer(1)}}));
    ASSERT_TRUE(bytes);
    // The container comes first, then its key and its value, at offsets 8, 11 and 13. The offset
    // table therefore starts at 15, so offsets and references need one byte each.
    EXPECT_EQ(bytes->toHex(), QByteArray("62706c6973743030"   // bplist00
                                         "d10102"             // dict, key ref 1, value ref 2
                                         "5161"               // "a"
                                         "1001"               // 1
                                         "080b0d"             // offsets
                                         "000000000000"       // unused, sort version
                                         "0101"               // offset and ref sizes
                                         "0000000000000003"   // objects
                                         "0000000000000000"   // top
                                         "000000000000000f"));  // offset table
}

// The integer marker 0x10 | n means 2^n bytes, so 255 takes one byte and 256 two. -1 takes eight,
// and uint64 max takes sixteen with the high half zero. A UID uses 0x80 | (bytes - 1). ASCII text
// uses 0x5 and other text 0x6 with UTF-16, so "é" is 61 00 e9. A count of 15 or more sets the
// nibble to f and follows it with an integer object.
TEST(BinaryPlist, ScalarsUseTheSmallestFormApplesWriterUses) {
    struct Case {
        PlistValue value;
        const char* hex;
    } cases[] = {
        {PlistValue::integer(255), "10ff"},
        {PlistValue::integer(256), "110100"},
        {PlistValue::integer(100000), "12000186a0"},
        {PlistValue::integer(4294967296LL), "130000000100000000"},
        {PlistValue::integer(-1), "13ffffffffffffffff"},
        {PlistValue::unsignedInteger(0xFFFFFFFFFFFFFFFFULL), "140000000000000000ffffffffffffffff"},
        {PlistValue::real(0.5), "233fe0000000000000"},
        {PlistValue::date(0.0), "330000000000000000"},
        {PlistValue::boolean(true), "09"},
        {PlistValue::uid(1), "8001"},
        {PlistValue::uid(300), "81012c"},
        {PlistValue::uid(70000), "8300011170"},
        {PlistValue::uid(5000000000ULL), "87000000012a05f200"},
        {PlistValue::string(QStringLiteral("$null")), "5524 6e756c6c"},
        {PlistValue::string(QString(15, u'x')), "5f100f787878787878787878787878787878"},
        {PlistValue::string(QStringLiteral("é")), "6100e9"},
        {PlistValue::data(QByteArray("\x01\x02", 2)), "420102"},
    };
    for (const auto& c : cases) {
        const auto bytes = writeBinaryPlist(c.value);
        ASSERT_TRUE(bytes);
        const QByteArray expected = QByteArray(c.hex).replace(' ', "");
        // Skipping the 8-byte header leaves the top object's bytes, the only object in these
        // files.
        EXPECT_EQ(bytes->mid(8, expected.size() / 2).toHex(), expected) << c.hex;
        const auto back = readPlist(*bytes);
        ASSERT_TRUE(back) << c.hex;
        EXPECT_EQ(*back, c.value) << c.hex;
    }
}

TEST(BinaryPlist, UniquesScalarsAndChoosesMinimalWidths) {
    // The same string a thousand times is one object.
    Arr same(1000, PlistValue::string(QStringLiteral("$class")));
    auto bytes = writeBinaryPlist(PlistValue::array(same));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::uint8_t(bytes->at(bytes->size() - 32 + 15)), 2);  // objects: the array and the string
    EXPECT_EQ(bytes->at(bytes->size() - 32 + 7), 1);                  // 1-byte references

    // 300 distinct strings: 301 objects need 2-byte references.
    Arr distinct;
    // 300 strings plus the array make 301 objects, too many for one-byte references, and the
    // offsets pass 255.
    for (int i = 0; i < 300; ++i) distinct.push_back(PlistValue::string(QString::number(i)));
    bytes = writeBinaryPlist(PlistValue::array(distinct));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->at(bytes->size() - 32 + 7), 2);
    EXPECT_EQ(bytes->at(bytes->size() - 32 + 6), 2);  // offsets beyond 255 need 2 bytes
    ASSERT_TRUE(readPlist(*bytes));
    EXPECT_EQ(readPlist(*bytes)->arrayItems().size(), 300u);

    // Exactly 255 objects still fit 1-byte references; 256 do not.
    for (int n : {254, 255}) {
        Arr list;
        for (int i = 0; i < n; ++i) list.push_back(PlistValue::integer(i + 1000));
        bytes = writeBinaryPlist(PlistValue::array(list));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->at(bytes->size() - 32 + 7), n + 1 <= 255 ? 1 : 2) << n;
        ASSERT_TRUE(readPlist(*bytes)) << n;
    }
}

TEST(BinaryPlist, ReadsAppleWrittenFiles) {
    for (const char* name : {"NSAttributedString.archive", "NSMutableAttributedString.archive",
                             "NSKeyedUnarchiver-ComplexTest.plist", "MainMenu-keyedobjects.nib"}) {
        const QByteArray bytes = AppleArchive(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        const auto plist = readPlist(bytes);
        ASSERT_TRUE(plist) << name;
        EXPECT_EQ(plist->find(u"$archiver")->toString(), QStringLiteral("NSKeyedArchiver")) << name;
        EXPECT_EQ(plist->find(u"$version")->toInteger(), 100000) << name;
    }
    const auto nib = readPlist(AppleArchive("MainMenu-keyedobjects.nib"));
    ASSERT_TRUE(nib);
    // The nib's object table has 1003 entries, and its top object data is a UID reference.
    EXPECT_EQ(nib->find(u"$objects")->arrayItems().size(), 1003u);
    EXPECT_TRUE(nib->find(u"$top")->find(u"IB.objectdata")->isUid());
}

// Each array refers to the next twice, so a walk that re-read shared objects would take 2^200
// steps. Reading each object once makes both items the same node, as nodeIdentity shows.
TEST(BinaryPlist, SharedObjectsAreReadOnceAndShared) {
    // Each array references the next one twice: 2^200 paths, 201 objects.
    std::vector<QByteArray> objects;
    const int levels = 200;
    for (int i = 0; i < levels; ++i) objects.push_back(hex("a2") + ref(i + 1, 1) + ref(i + 1, 1));
    objects.push_back(hex("5178"));  // "x"
    const auto value = readPlist(assemble(objects));
    ASSERT_TRUE(value);
    const PlistValue* node = &*value;
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(node->arrayItems().size(), 2u);
        EXPECT_EQ(node->arrayItems()[0].nodeIdentity(), node->arrayItems()[1].nodeIdentity());
        node = &node->arrayItems()[0];
    }
    EXPECT_EQ(node->toString(), QStringLiteral("x"));
}

TEST(BinaryPlist, RejectsMalformedObjects) {
    struct Case {
        const char* what;
        std::vector<QByteArray> objects;
    } cases[] = {
        {"array containing itself", {hex("a100")}},
        {"two arrays containing each other", {hex("a101"), hex("a100")}},
        {"dictionary reaching itself through a value", {hex("d10102"), hex("5161"), hex("a100")}},
        {"dictionary with an integer key", {hex("d10102"), hex("1005"), hex("1006")}},
        {"reference beyond the objects", {hex("a105")}},
        {"string longer than the object area", {hex("5f10ff61")}},
        {"extended count that is no integer", {hex("5f5161")}},
        {"extended count of 16 bytes", {hex("5f1400000000000000000000000000000001") + "a"}},
        {"negative extended count", {hex("4f13ffffffffffffffff00")}},
        {"UTF-16 string cut short", {hex("6300410042")}},
        {"integer beyond 64 bits", {hex("1400000000000000010000000000000000")}},
        {"integer cut short", {hex("1300ff")}},
        {"real of 2 bytes", {hex("210000")}},
        {"date of 4 bytes", {hex("3200000000")}},
        {"UID of 9 bytes", {hex("88000000000000000001")}},
        {"UTF-8 string marker of bplist1", {hex("7161")}},
        {"set marker", {hex("c0")}},
        {"fill byte as an object", {hex("0f")}},
        {"unknown marker", {hex("e0")}},
        {"dictionary refs cut short", {hex("d201")}},
    };
    // Each case is a well-formed file except for its object bytes, so only the object can cause
    // the refusal. For example, "a100" is an array holding a reference to itself; "5f10ff61"
    // claims 255 characters with one present; "4f13ff…" gives data an 8-byte count whose signed
    // value is -1; "6300410042" claims three UTF-16 units with two present.
    for (const auto& c : cases) EXPECT_FALSE(readPlist(assemble(c.objects))) << c.what;

    // The controls: the same shapes made valid read fine.
    EXPECT_TRUE(readPlist(assemble({hex("a101"), hex("5161")})));
    EXPECT_TRUE(readPlist(assemble({hex("5f100161")})));
    EXPECT_TRUE(readPlist(assemble({hex("1400000000000000000000000000000001")})));
    // A 16-byte integer with an all-ones high half and a low half of int64 min is taken as that
    // negative number.
    EXPECT_TRUE(readPlist(assemble({hex("14ffffffffffffffff8000000000000000")})));
    EXPECT_EQ(readPlist(assemble({hex("14ffffffffffffffff8000000000000000")}))->toInteger(),
              std::numeric_limits<std::int64_t>::min());
    // Marker 0x22 is a 4-byte float, widened on reading.
    EXPECT_EQ(readPlist(assemble({hex("223fc00000")}))->toReal(), 1.5);  // a 4-byte real
    // A key given twice: the last value wins.
    const auto twice = readPlist(assemble({hex("d201010203"), hex("5161"), hex("1001"), hex("1002")}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->dictionaryEntries().size(), 1u);
    EXPECT_EQ(twice->find(u"a")->toInteger(), 2);
}

TEST(BinaryPlist, RejectsBadTrailers) {
    // `good` is a two-item array of "a" and 1, three objects in all. Each case changes one trailer
    // field of a copy.
    const QByteArray good = assemble({hex("a2") + ref(1, 1) + ref(2, 1), hex("5161"), hex("1001")});
    ASSERT_TRUE(readPlist(good));
    struct Case {
        const char* what;
        int at;
        std::uint64_t value;
        int width;
    } cases[] = {
        {"offset size 0", 6, 0, 1},
        {"offset size 9", 6, 9, 1},
        {"reference size 0", 7, 0, 1},
        {"no objects", 8, 0, 8},
        {"more objects than the table holds", 8, 4, 8},
        {"object count that overflows", 8, 0x8000000000000000ULL, 8},
        {"top object beyond the objects", 16, 3, 8},
        {"offset table before the objects", 24, 8, 8},
        {"offset table inside the trailer", 24, std::uint64_t(good.size() - 20), 8},
        {"offset table far beyond the end", 24, 0xFFFFFFFFFFFFFFF0ULL, 8},
    };
    for (const auto& c : cases) {
        QByteArray bad = good;
        patchTrailer(bad, c.at, c.value, c.width);
        EXPECT_FALSE(readPlist(bad)) << c.what;
    }
    // An offset that points into the offset table or before the header.
    QByteArray bad = good;
    // The last byte before the trailer is the last object's one-byte offset. Setting it to size -
    // 33 points that object at the offset byte itself.
    bad[bad.size() - 32 - 1] = char(bad.size() - 33);
    EXPECT_FALSE(readPlist(bad));
    bad = good;
    // Offset 3 falls inside the "bplist00" header.
    bad[bad.size() - 32 - 1] = 3;
    EXPECT_FALSE(readPlist(bad));
    // Not a binary plist at all, or too short to hold one.
    EXPECT_FALSE(readPlist(QByteArray("bplist00")));
    EXPECT_FALSE(readPlist(QByteArray()));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'x';
    // readBinaryPlist is given the bytes directly, so a wrong first byte is refused there.
    EXPECT_FALSE(readBinaryPlist(std::string_view(wrongMagic.constData(), size_t(wrongMagic.size()))));
    // More objects than any document holds: refused before any work. The
    // same file with few objects (every offset at one object) is valid.
    auto manyOffsets = [](std::uint64_t n) {
        QByteArray bytes("bplist00\x09", 9);       // one object: true
        bytes += QByteArray(qsizetype(n), '\x08');  // n offsets, all to it
        bytes += QByteArray(32, '\0');
        patchTrailer(bytes, 6, 1, 1);
        patchTrailer(bytes, 7, 4, 1);
        patchTrailer(bytes, 8, n, 8);
        patchTrailer(bytes, 24, 9, 8);
        return bytes;
    };
    EXPECT_TRUE(readPlist(manyOffsets(1000)));
    EXPECT_FALSE(readPlist(manyOffsets(kPlistMaxObjects + 1)));
    // 256 objects cannot be addressed with 1-byte references.
    std::vector<QByteArray> objects{hex("af10ff")};
    for (int i = 1; i < 256; ++i) objects[0] += ref(i, 1);
    for (int i = 1; i < 256; ++i) objects.push_back(hex("10") + ref(i, 1));
    EXPECT_FALSE(readPlist(assemble(objects, 1)));
}

TEST(BinaryPlist, LimitsNesting) {
    // A chain of `depth` one-item arrays ending in a string, with two-byte references so long
    // chains stay addressable.
    auto nested = [](int depth) {
        std::vector<QByteArray> objects;
        for (int i = 0; i < depth; ++i) objects.push_back(hex("a1") + ref(i + 1, 2));
        objects.push_back(hex("5178"));
        return assemble(objects, 2);
    };
    EXPECT_TRUE(readPlist(nested(kPlistMaxDepth)));
    EXPECT_FALSE(readPlist(nested(kPlistMaxDepth + 1)));
    // 20,000 levels must fail like any other excess depth, without running out of stack.
    EXPECT_FALSE(readPlist(nested(20000)));

    // A long path made of a shared, already read part: object 0 holds the
    // end of chain B first, then chain A, whose last array holds B again.
    const int half = 300;
    std::vector<QByteArray> objects;
    objects.push_back(hex("a2") + ref(1 + half, 2) + ref(1, 2));  // [B, A]
    for (int i = 0; i < half; ++i) {                             // A: 1 .. half
        const int next = i + 1 < half ? 2 + i : 1 + half;
        objects.push_back(hex("a1") + ref(next, 2));
    }
    for (int i = 0; i < half; ++i) {  // B: half+1 .. 2*half
        const int next = 1 + half + i + 1;
        objects.push_back(hex("a1") + ref(next, 2));
    }
    objects.push_back(hex("5178"));
    EXPECT_FALSE(readPlist(assemble(objects, 2)));

    // The writer refuses what the reader would refuse.
    PlistValue deep = PlistValue::string(QStringLiteral("x"));
    for (int i = 0; i < kPlistMaxDepth; ++i) deep = PlistValue::array({deep});
    EXPECT_TRUE(writeBinaryPlist(deep));
    deep = PlistValue::array({deep});
    EXPECT_FALSE(writeBinaryPlist(deep));
}

// Every prefix of each seed is read, then 3000 copies each get one to four random bytes changed.
// The seed is fixed, so each run sees the same damage. Only a crash or sanitizer error can fail
// here.
TEST(BinaryPlist, SurvivesEveryTruncationAndRandomDamage) {
    const QByteArray seeds[] = {*writeBinaryPlist(everything()), AppleArchive("NSAttributedString.archive"),
                                AppleArchive("NSKeyedUnarchiver-ComplexTest.plist")};
    for (const QByteArray& seed : seeds) {
        ASSERT_FALSE(seed.isEmpty());
        for (qsizetype n = 0; n < seed.size(); ++n) {
            // Cutting the file leaves a trailer made of object bytes: it must
            // be refused or read, never crash.
            (void)readPlist(seed.left(n));
        }
        std::mt19937 random(1234);
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = seed;
            const int flips = 1 + int(random() % 4);
            for (int k = 0; k < flips; ++k) {
                const qsizetype at = qsizetype(random() % std::uint32_t(damaged.size()));
                damaged[at] = char(random() & 0xFF);
            }
            (void)readPlist(damaged);
        }
    }
    SUCCEED();
}

TEST(BinaryPlistView, LooksAtTheObjectsTheReaderReads) {
    const QByteArray seeds[] = {*writeBinaryPlist(everything()), AppleArchive("NSAttributedString.archive"),
                                AppleArchive("NSKeyedUnarchiver-ComplexTest.plist")};
    for (const QByteArray& seed : seeds) {
        ASSERT_FALSE(seed.isEmpty());
        const std::optional<PlistValue> read = readPlist(seed);
        const std::optional<BinaryPlistView> view =
            BinaryPlistView::open(std::string_view(seed.constData(), size_t(seed.size())));
        ASSERT_TRUE(read && view);
        EXPECT_TRUE(viewHolds(*view, view->top(), *read));
        // Asking for the object one past the count gives Malformed, not a read past the table.
        EXPECT_EQ(view->object(view->objectCount()).kind, BinaryPlistView::Kind::Malformed);
    }
    // A key given twice: the last value is found.
    const QByteArray twice = assemble({hex("d201010203"), hex("5161"), hex("1001"), hex("1002")});
    const std::optional<BinaryPlistView> view = BinaryPlistView::open(std::string_view(twice.constData(), size_t(twice.size())));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->find(view->object(0), "a")->value, 2u);
    EXPECT_FALSE(view->find(view->object(0), "b"));
}

// These are the reader's trailer cases, and the view must refuse each of them too; {7, 9} asks for
// nine-byte references.
TEST(BinaryPlistView, RefusesWhatTheReaderRefusesOfTheTrailerAndObjects) {
    const QByteArray good = assemble({hex("a2") + ref(1, 1) + ref(2, 1), hex("5161"), hex("1001")});
    auto open = [](const QByteArray& bytes) {
        return BinaryPlistView::open(std::string_view(bytes.constData(), size_t(bytes.size())));
    };
    ASSERT_TRUE(open(good));
    for (const auto& [at, value, width] : std::vector<std::tuple<int, std::uint64_t, int>>{
             {6, 0, 1}, {7, 9, 1}, {8, 0, 8}, {8, 4, 8}, {16, 3, 8}, {24, 8, 8}, {24, 0xFFFFFFFFFFFFFFF0ULL, 8}}) {
        QByteArray bad = good;
        patchTrailer(bad, at, value, width);
        EXPECT_FALSE(readPlist(bad));
        EXPECT_FALSE(open(bad)) << at << " " << value;
    }
    EXPECT_FALSE(open(QByteArray("bplist00")));
    // Objects whose counts or references pass the object area, or that
    // point into the offset table, are malformed; a reference beyond the
    // objects names none.
    for (const QByteArray& bad : {assemble({hex("5f10ff") + "abc"}), assemble({hex("af10ff") + ref(0, 1)}),
                                  assemble({hex("a1") + ref(5, 1)})}) {
        const std::optional<BinaryPlistView> view = open(bad);
        ASSERT_TRUE(view);
        const BinaryPlistView::Object o = view->object(0);
        // These objects claim a 255-character string with 3 present, a 255-item array with one
        // reference present, and a reference to object 5 of 1. Each must read as Malformed or
        // offer no reference 0.
        EXPECT_TRUE(o.kind == BinaryPlistView::Kind::Malformed || !view->reference(o, 0)) << bad.toHex().toStdString();
    }
    // A UID of nine bytes.
    const QByteArray wideUid = assemble({hex("88010203040506070809")});
    EXPECT_FALSE(readPlist(wideUid));
    EXPECT_EQ(open(wideUid)->object(0).kind, BinaryPlistView::Kind::Malformed);
}

// One random byte per round. When the view refuses to open a file, the reader must refuse it too.
// The view may open files the reader refuses, and then every object, including the one past the
// end, its first references and a key lookup must still be safe.
TEST(BinaryPlistView, WhereverTheReaderReadsDamagedBytesTheViewLooksAtTheSame) {
    const QByteArray seed = *writeBinaryPlist(everything());
    std::mt19937 random(4321);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = seed;
        const qsizetype at = qsizetype(random() % std::uint32_t(damaged.size()));
        damaged[at] = char(random() & 0xFF);
        const std::optional<BinaryPlistView> view =
            BinaryPlistView::open(std::string_view(damaged.constData(), size_t(damaged.size())));
        const std::optional<PlistValue> value = readPlist(damaged);
        if (!view) {
            EXPECT_FALSE(value) << "byte " << at;
            continue;
        }
        // Every object looked at, in range or not: nothing crashes.
        for (std::uint64_t i = 0; i <= view->objectCount(); ++i) {
            const BinaryPlistView::Object o = view->object(i);
            for (std::uint64_t k = 0; k < 2 * o.count + 1 && k < 64; ++k) (void)view->reference(o, k);
            (void)view->find(o, "strings");
        }
        if (!value) continue;
        ++read;
        ASSERT_TRUE(viewHolds(*view, view->top(), *value)) << "byte " << at;
    }
    // At least one damaged file must have been read, or the comparison branch never ran.
    EXPECT_GT(read, 0);
}

// Objects read one at a time, from memory or from a file through its
// windows, in the file's order and at random (which ends with the whole
// file read into memory), are the objects the whole reader reads; a file
// that shrinks after opening makes objects unreadable, nothing worse.
// Many object numbers naming the same bytes: what the reader reaches never
// grows past the objects the file holds, so budgets that follow it stay
// those of the file's size.
TEST(LazyBinaryPlist, ObjectNumbersSharingBytesReachNoMoreThanTheFileHolds) {
    // A single 1000-character string at offset 8 ("5f 11 03e8" is an ASCII string with a two-byte
    // count of 1000), then 1000 two-byte offsets that all point to it, with two-byte references.
    QByteArray out("bplist00");
    out += hex("5f1103e8") + QByteArray(1000, 'x');  // one string of 1,000 characters
    const std::uint64_t table = std::uint64_t(out.size());
    const int objects = 1000;
    for (int i = 0; i < objects; ++i) out += ref(8, 2);  // every number at that one string
    QByteArray trailer(32, '\0');
    trailer[6] = trailer[7] = 2;
    out += trailer;
    patchTrailer(out, 8, objects, 8);
    patchTrailer(out, 24, table, 8);
    const auto lazy = LazyBinaryPlist::open(out);
    ASSERT_TRUE(lazy);
    for (int i = 0; i < objects; ++i) ASSERT_TRUE(lazy->object(std::uint64_t(i))) << i;
    // All 1000 object numbers reach the same bytes. The count must include the string's 1000
    // characters but must not pass the table's offset, so shared bytes are counted once.
    EXPECT_GE(lazy->reachedBytes(), 1000u);
    EXPECT_LE(lazy->reachedBytes(), table);
}

TEST(LazyBinaryPlist, ObjectsReadAloneMatchTheWholeReadFromMemoryAndFromAFile) {
    std::mt19937 random(3);
    Arr items;
    for (int i = 0; i < 400; ++i) {
        // 400 dictionaries with 1,000 to 4,999 random bytes each, a 300 KB data object larger than
        // one window, and one item of the less common scalar types make a file over a megabyte.
        QByteArray data(1000 + int(random() % 4000), Qt::Uninitialized);
        for (char& c : data) c = char(random());
        items.push_back(PlistValue::dictionary({{QStringLiteral("n"), PlistValue::integer(i)},
                                                {QStringLiteral("t"), PlistValue::string(QStringLiteral("ページ %1").arg(i))},
                                                {QStringLiteral("d"), PlistValue::data(data)}}));
    }
    items.push_back(PlistValue::data(QByteArray(300 * 1024, 'x')));  // larger than a window
    items.push_back(PlistValue::array({PlistValue::uid(7), PlistValue::real(2.5), PlistValue::date(3)}));
    const QByteArray bytes = *writeBinaryPlist(PlistValue::array(items));
    ASSERT_GT(bytes.size(), 1'000'000);
    const auto whole = readBinaryPlist(std::string_view(bytes.constData(), size_t(bytes.size())));
    ASSERT_TRUE(whole);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.plist"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The size limit is one byte below the file's size, so opening is refused. A folder and a
    // header-only buffer are refused too.
    EXPECT_FALSE(LazyBinaryPlist::openFile(path, quint64(bytes.size()) - 1));  // over the limit
    EXPECT_FALSE(LazyBinaryPlist::openFile(dir.path(), 1 << 30));              // a folder
    EXPECT_FALSE(LazyBinaryPlist::open(QByteArray("bplist00")));

    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile);
        const auto plist = fromFile ? LazyBinaryPlist::openFile(path, 1 << 30) : LazyBinaryPlist::open(bytes);
        ASSERT_TRUE(plist);
        // The top object read alone equals the whole read. container gives the raw references of
        // the top array, whose entries are then read one at a time.
        EXPECT_EQ(plist->object(plist->top()), whole);
        const auto list = plist->container(plist->top());
        ASSERT_TRUE(list && !list->dictionary);
        ASSERT_EQ(list->refs.size(), items.size());
        EXPECT_FALSE(plist->container(list->refs[0] + 1));  // a key, no container
        for (size_t k = 0; k < items.size(); ++k) ASSERT_EQ(plist->object(list->refs[k]), items[k]) << k;
        // 3000 random picks continue the same generator, jumping between windows in no order.
        for (int round = 0; round < 3000; ++round) {
            const size_t k = random() % items.size();
            ASSERT_EQ(plist->object(list->refs[k]), items[k]) << k;
        }
    }

    const auto plist = LazyBinaryPlist::openFile(path, 1 << 30);
    ASSERT_TRUE(plist);
    const auto list = plist->container(plist->top());
    ASSERT_TRUE(list);
    // The file is cut to half after opening. Objects now past the end read as nullopt, the rest
    // still match, and more than 100 of the 400-odd items must be lost.
    ASSERT_TRUE(QFile::resize(path, bytes.size() / 2));
    int unreadable = 0;
    for (size_t k = 0; k < items.size(); ++k) {
        const auto item = plist->object(list->refs[k]);
        if (item) EXPECT_EQ(*item, items[k]);
        unreadable += item ? 0 : 1;
    }
    EXPECT_GT(unreadable, 100);
}

// In XML, a dictionary with the single key CF$UID is read as a UID, as in the references of
// NS.objects and $top.
TEST(XmlPlist, ReadsAppleXmlWithUids) {
    const auto plist = readPlist(AppleArchive("NSKeyedUnarchiver-ArrayTest.plist"));
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->find(u"$version")->toInteger(), 100000);
    const auto& objects = plist->find(u"$objects")->arrayItems();
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_EQ(objects[0].toString(), QStringLiteral("$null"));
    const auto& refs = objects[1].find(u"NS.objects")->arrayItems();
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_TRUE(refs[1].isUid());
    EXPECT_EQ(refs[1].toUid(), 2u);
    EXPECT_EQ(plist->find(u"$top")->find(u"root")->toUid(), 1u);
}

TEST(XmlPlist, ReadsEveryElement) {
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>int</key><integer>-42</integer>
	<key>hex</key><integer>0x1F</integer>
	<key>big</key><integer>18446744073709551615</integer>
	<key>real</key><real>1.0000000000000001e+300</real>
	<key>whole</key><real>14</real>
	<key>inf</key><real>-infinity</real>
	<key>date</key><date>2001-01-02T00:00:01Z</date>
	<key>data</key><data>
		AAEC
		Aw==
	</data>
	<key>text</key><string>a &amp; b &lt;日本&gt;</string>
	<key>empty</key><string/>
	<key>yes</key><true/>
	<key>no</key><false/>
	<key>uid</key><dict><key>CF$UID</key><integer>7</integer></dict>
	<key>list</key><array><integer>1</integer><array/></array>
</dict>
</plist>
)";
    // A date counts seconds from 2001-01-01 UTC, so one day and one second later is 86401. "14"
    // stays a real, the hex and unsigned-big integers are parsed, and base64 may span lines.
    const auto plist = readPlist(xml);
    ASSERT_TRUE(plist);
    EXPECT_EQ(plist->find(u"int")->toInteger(), -42);
    EXPECT_EQ(plist->find(u"hex")->toInteger(), 31);
    EXPECT_TRUE(plist->find(u"big")->isUnsignedBig());
    EXPECT_EQ(plist->find(u"real")->toReal(), 1e300);
    EXPECT_TRUE(plist->find(u"whole")->isReal());
    EXPECT_EQ(plist->find(u"inf")->toReal(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(plist->find(u"date")->toDate(), 86401.0);
    EXPECT_EQ(plist->find(u"data")->toData(), QByteArray("\x00\x01\x02\x03", 4));
    EXPECT_EQ(plist->find(u"text")->toString(), QStringLiteral("a & b <日本>"));
    EXPECT_TRUE(plist->find(u"empty")->isString());
    EXPECT_TRUE(plist->find(u"yes")->toBool());
    EXPECT_TRUE(plist->find(u"no")->isBoolean());
    EXPECT_EQ(plist->find(u"uid")->toUid(), 7u);
    EXPECT_EQ(plist->find(u"list")->arrayItems().size(), 2u);
}

TEST(XmlPlist, RejectsMalformedXml) {
    const char* cases[] = {
        "<plist><dict><key>a</key></dict></plist>",              // key without value
        "<plist><dict><string>a</string></dict></plist>",        // value without key
        "<plist><array><integer>1</integer></plist>",            // not closed
        "<plist><integer>12a</integer></plist>",
        "<plist><integer>18446744073709551616</integer></plist>",  // beyond 64 bits
        "<plist><real>one</real></plist>",
        "<plist><date>yesterday</date></plist>",
        "<plist><data>@@@@</data></plist>",
        "<plist><true>x</true></plist>",
        "<plist><color>red</color></plist>",
        "<plist><key>a</key></plist>",
        "<plist><string>a</string><string>b</string></plist>",
        "<plist></plist>",
        "",
        "not xml at all",
    };
    // Each must be refused. 18446744073709551616 is 2^64, one past the unsigned range. The others
    // have a lone key, an unknown element, two top values or no value at all.
    for (const char* c : cases) EXPECT_FALSE(readPlist(QByteArray(c))) << c;

    // kPlistMaxDepth + 1 nested arrays, one level past the limit.
    QByteArray deep = "<plist>";
    for (int i = 0; i <= kPlistMaxDepth; ++i) deep += "<array>";
    for (int i = 0; i <= kPlistMaxDepth; ++i) deep += "</array>";
    deep += "</plist>";
    EXPECT_FALSE(readPlist(deep));
}

// Independent readers: libplist's plistutil and Python's plistlib.

TEST(BinaryPlistCrossCheck, PlistutilReadsWhatWeWriteAndWeReadItsOutput) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    // The check depends on an external tool and is skipped when it is missing. `everything(false)`
    // leaves out the null and the lone surrogate, which these tools cannot carry.
    if (tool.isEmpty()) GTEST_SKIP() << "plistutil is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ours = dir.filePath(QStringLiteral("ours.plist"));
    const QString xml = dir.filePath(QStringLiteral("out.xml"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));

    const PlistValue value = everything(false);
    QFile f(ours);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*writeBinaryPlist(value));
    f.close();

    // First plistutil converts our binary file to XML, which our reader must read as the same
    // value; then it converts that XML to binary with its own writer.
    ProcessResult r = runProcess(tool.toStdString(),
                                 {"-i", ours.toStdString(), "-o", xml.toStdString(), "-f", "xml"});
    ASSERT_TRUE(r.ok()) << r.stdErr;
    QFile x(xml);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    const auto fromXml = readPlist(x.readAll());
    ASSERT_TRUE(fromXml);
    EXPECT_EQ(*fromXml, value);

    // And libplist's own binary writer, read by our reader.
    r = runProcess(tool.toStdString(), {"-i", xml.toStdString(), "-o", theirs.toStdString(), "-f", "bin"});
    ASSERT_TRUE(r.ok()) << r.stdErr;
    QFile t(theirs);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const auto fromTheirs = readPlist(t.readAll());
    ASSERT_TRUE(fromTheirs);
    // libplist 2.2 reads XML UIDs back as plain {CF$UID: n} dictionaries.
    auto withoutUids = [](const PlistValue& v) {
        Dict entries = v.dictionaryEntries();
        std::erase_if(entries, [](const auto& e) { return e.first == QLatin1String("uids"); });
        return PlistValue::dictionary(entries);
    };
    EXPECT_EQ(withoutUids(*fromTheirs), withoutUids(value));
    // The fourth UID, 70000, survives as the CF$UID integer of a plain dictionary.
    EXPECT_EQ(fromTheirs->find(u"uids")->arrayItems()[3].find(u"CF$UID")->toInteger(), 70000);
}

TEST(BinaryPlistCrossCheck, PythonPlistlibReadsWhatWeWrite) {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ours = dir.filePath(QStringLiteral("ours.plist"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.plist"));
    const PlistValue value = everything(false);
    QFile f(ours);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*writeBinaryPlist(value));
    f.close();

    // plistlib reads our file strictly and writes it again with its own writer.
    const char* script =
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f: v = plistlib.load(f)\n"
        "assert v['ints'][10] == -2**63 and v['ints'][11] == 2**64 - 1\n"
        "assert v['strings'][4] == '\\u65e5\\u672c\\u8a9e\\u306e\\u30c6\\u30ad\\u30b9\\u30c8'\n"
        "assert v['uids'][3] == plistlib.UID(70000)\n"
        "assert len(v['datas'][2]) == 70000\n"
        "with open(sys.argv[2], 'wb') as f: plistlib.dump(v, f, fmt=plistlib.FMT_BINARY, sort_keys=False)\n";
    // The script checks a few values inside Python, where plistlib parses strictly, then rewrites
    // the file in binary with keys in their given order.
    const ProcessResult r = runProcess(python.toStdString(), {"-c", script, ours.toStdString(), theirs.toStdString()});
    ASSERT_TRUE(r.ok()) << r.stdErr;
    QFile t(theirs);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    const auto fromPython = readPlist(t.readAll());
    ASSERT_TRUE(fromPython);
    // The sections are compared one by one before the whole value, so a mismatch names the part
    // that differs.
    EXPECT_EQ(fromPython->find(u"ints")->arrayItems(), value.find(u"ints")->arrayItems());
    EXPECT_EQ(*fromPython->find(u"uids"), *value.find(u"uids"));
    EXPECT_EQ(*fromPython->find(u"reals"), *value.find(u"reals"));
    EXPECT_EQ(*fromPython->find(u"strings"), *value.find(u"strings"));
    EXPECT_EQ(*fromPython, value);
}
