#include "platform/attributedtext.h"
#include "platform/keyedarchive.h"
#include "platform/keyedarchivewriter.h"
#include "platform/process.h"
#include "support/damagedarchive.h"
#include "support/heapusage.h"
#include "support/hostilecard.h"
#include "support/applearchives.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace platform;

namespace {

using Dict = PlistValue::Dictionary;
using Arr = PlistValue::Array;
using Items = ArchiveValue::Items;
using Entries = ArchiveValue::Entries;

using testsupport::AppleArchive;

ArchiveValue str(const char* s) { return ArchiveValue::string(QString::fromUtf8(s)); }

PlistValue pstr(const char* s) { return PlistValue::string(QString::fromUtf8(s)); }

PlistValue classDict(std::initializer_list<const char*> chain) {
    Arr names;
    for (const char* c : chain) names.push_back(pstr(c));
    return PlistValue::dictionary({{QStringLiteral("$classname"), pstr(*chain.begin())},
                                   {QStringLiteral("$classes"), PlistValue::array(names)}});
}

PlistValue uids(std::initializer_list<std::uint64_t> list) {
    Arr a;
    for (auto u : list) a.push_back(PlistValue::uid(u));
    return PlistValue::array(a);
}

PlistValue object(Dict fields, std::uint64_t cls) {
    fields.emplace_back(QStringLiteral("$class"), PlistValue::uid(cls));
    return PlistValue::dictionary(fields);
}

// A whole archive around the given $objects (index 0 "$null" is added).
QByteArray archiveOf(Arr objects, PlistValue root = PlistValue::uid(1)) {
    objects.insert(objects.begin(), pstr("$null"));
    return *writeBinaryPlist(PlistValue::dictionary({
        {QStringLiteral("$version"), PlistValue::integer(100000)},
        {QStringLiteral("$objects"), PlistValue::array(objects)},
        {QStringLiteral("$archiver"), pstr("NSKeyedArchiver")},
        {QStringLiteral("$top"), PlistValue::dictionary({{QStringLiteral("root"), root}})},
    }));
}

const PlistValue kArrayClass = classDict({"NSArray", "NSObject"});
const PlistValue kMutableArrayClass = classDict({"NSMutableArray", "NSArray", "NSObject"});
const PlistValue kDictionaryClass = classDict({"NSDictionary", "NSObject"});

// A small archived attributed text, as the documents nest it in NSData.
QByteArray nestedBody(int n) {
    TextAttributes bold;
    bold.font = TextFont{QStringLiteral("Osaka"), 12, true, false};
    AttributedText text(QStringLiteral("ページ %1 の本文").arg(n));
    text.setAttributes(0, 3, bold);
    return *archiveAttributedText(text);
}

}  // namespace

TEST(KeyedArchive, ArrayFixtureDecodesAndOurLayoutMatchesApples) {
    const QByteArray xml = AppleArchive("NSKeyedUnarchiver-ArrayTest.plist");
    const auto value = unarchive(xml);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->kind(), ArchiveValue::Kind::Array);
    EXPECT_EQ(value->className(), QStringLiteral("NSArray"));
    EXPECT_EQ(*value, ArchiveValue::array({str("baa"), str("baa"), str("black"), str("sheep")}));

    // Encoding the same array gives Apple's $objects, entry for entry.
    const auto ours = archivePlist(*value);
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, *readPlist(xml));
}

TEST(KeyedArchive, ComplexFixtureDecodesAndReencodesIdentically) {
    const QByteArray bytes = AppleArchive("NSKeyedUnarchiver-ComplexTest.plist");
    const auto value = unarchive(bytes);
    ASSERT_TRUE(value);
    ASSERT_EQ(value->kind(), ArchiveValue::Kind::Dictionary);
    EXPECT_EQ(value->count(), 4);

    const ArchiveValue array = value->value(u"array");
    ASSERT_EQ(array.count(), 4);
    EXPECT_EQ(array.at(0).kind(), ArchiveValue::Kind::Null);
    EXPECT_EQ(array.at(1), str("hello"));
    EXPECT_EQ(array.at(2), ArchiveValue::integer(34545));
    EXPECT_EQ(array.at(3), ArchiveValue::dictionary({{str("key"), str("val")}}));
    EXPECT_EQ(value->value(u"string"), str("hello"));

    const ArchiveValue url = value->value(u"url");
    EXPECT_EQ(url.className(), QStringLiteral("NSURL"));
    EXPECT_EQ(url.field(u"NS.relative"), str("index.xml"));
    EXPECT_EQ(url.field(u"NS.base").field(u"NS.relative"), str("https://www.swift.org"));
    EXPECT_TRUE(url.field(u"NS.base").field(u"NS.base").isNil());
    EXPECT_EQ(value->value(u"uuid").field(u"NS.uuidbytes").toData().toHex(),
              QByteArray("71dc068e342045ff919e3a267d55ec22"));

    // Re-encoding the decoded graph reproduces Apple's object table.
    const auto ours = archivePlist(*value);
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, *readPlist(bytes));
}

TEST(KeyedArchive, NibOpensAndItsObjectsDecodeOneByOne) {
    const auto nib = KeyedUnarchiver::open(AppleArchive("MainMenu-keyedobjects.nib"));
    ASSERT_TRUE(nib);
    EXPECT_EQ(nib->topKeys(), QStringList{QStringLiteral("IB.objectdata")});
    EXPECT_EQ(nib->objectCount(), 1003u);
    EXPECT_FALSE(nib->decodeTop(u"root"));  // a nib has no root key

    int attributed = 0, fonts = 0;
    for (std::uint64_t uid = 0; uid < nib->objectCount(); ++uid) {
        const QString cls = nib->classNameAt(uid);
        if (cls == QLatin1String("NSAttributedString")) {
            ++attributed;
            const auto v = nib->decodeObject(uid);
            ASSERT_TRUE(v) << uid;
            EXPECT_NE(v->toAttributedText(), nullptr);
        } else if (cls == QLatin1String("NSFont")) {
            ++fonts;
            const auto v = nib->decodeObject(uid);
            ASSERT_TRUE(v) << uid;
            EXPECT_EQ(v->field(u"NSName").kind(), ArchiveValue::Kind::String);
            EXPECT_EQ(v->field(u"NSSize").kind(), ArchiveValue::Kind::Real);
        }
    }
    EXPECT_EQ(attributed, 4);
    EXPECT_EQ(fonts, 4);
    // The window and view graph refers back to itself (superviews, menus):
    // as a whole it is cyclic and decodes as nothing.
    EXPECT_FALSE(nib->decodeTop(u"IB.objectdata"));
}

TEST(KeyedArchive, WritesApplesLayout) {
    const QByteArray payload("\x01\x02\x03", 3);
    ArchiveValue page = ArchiveValue::mutableDictionary();
    page.insert(str("1"), str("1"));
    page.insert(str("44"), ArchiveValue::data(payload));
    const ArchiveValue root = ArchiveValue::mutableArray({
        ArchiveValue::mutableArray({str("ver2"), str("")}),
        page,
        ArchiveValue::date(1.5),
        ArchiveValue::null(),
        ArchiveValue::integer(-5),
        ArchiveValue::real(2.5),
        ArchiveValue::boolean(true),
        ArchiveValue::string(QStringLiteral("m"), true),
        ArchiveValue::data(payload, true),
        ArchiveValue::null(),
    });
    const Arr expected{
        pstr("$null"),
        object({{QStringLiteral("NS.objects"), uids({2, 6, 11, 13, 15, 16, 17, 18, 20, 13})}}, 5),  // 1
        object({{QStringLiteral("NS.objects"), uids({3, 4})}}, 5),                                 // 2
        pstr("ver2"),                                                                               // 3
        pstr(""),                                                                                   // 4
        kMutableArrayClass,                                                                         // 5
        object({{QStringLiteral("NS.keys"), uids({7, 8})}, {QStringLiteral("NS.objects"), uids({7, 9})}}, 10),
        pstr("1"),                                                                                  // 7
        pstr("44"),                                                                                 // 8
        PlistValue::data(payload),                                                                  // 9
        classDict({"NSMutableDictionary", "NSDictionary", "NSObject"}),                             // 10
        object({{QStringLiteral("NS.time"), PlistValue::real(1.5)}}, 12),                           // 11
        classDict({"NSDate", "NSObject"}),                                                          // 12
        object({}, 14),                                                                             // 13
        classDict({"NSNull", "NSObject"}),                                                          // 14
        PlistValue::integer(-5),                                                                    // 15
        PlistValue::real(2.5),                                                                      // 16
        PlistValue::boolean(true),                                                                  // 17
        object({{QStringLiteral("NS.string"), pstr("m")}}, 19),                                     // 18
        classDict({"NSMutableString", "NSString", "NSObject"}),                                     // 19
        object({{QStringLiteral("NS.data"), PlistValue::data(payload)}}, 21),                       // 20
        classDict({"NSMutableData", "NSData", "NSObject"}),                                         // 21
    };
    const auto plist = archivePlist(root);
    ASSERT_TRUE(plist);
    EXPECT_EQ(*plist->find(u"$objects"), PlistValue::array(expected));
    EXPECT_EQ(*plist->find(u"$top"), PlistValue::dictionary({{QStringLiteral("root"), PlistValue::uid(1)}}));
    EXPECT_EQ(plist->find(u"$archiver")->toString(), QStringLiteral("NSKeyedArchiver"));

    // $version is a 4-byte int, as in Apple's files.
    const auto bytes = archivedData(root);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains(QByteArray::fromHex("12000186a0")));
    EXPECT_EQ(*unarchive(*bytes), root);
    // The direct binary form is the plist form written out.
    EXPECT_EQ(*bytes, *writeBinaryPlist(*plist));
}

TEST(KeyedArchive, RoundTripsEveryKindAndKeepsClassFlavours) {
    AttributedText body(QStringLiteral("本文"));
    const ArchiveValue shared = ArchiveValue::array({str("shared")});
    ArchiveValue byNumber = ArchiveValue::dictionary();
    byNumber.insert(ArchiveValue::integer(7), str("seven"));
    byNumber.insert(ArchiveValue::real(0.5), str("half"));
    const ArchiveValue good = ArchiveValue::mutableArray({
        ArchiveValue::boolean(false),
        ArchiveValue::integer(std::numeric_limits<std::int64_t>::min()),
        ArchiveValue::integer(4294967295LL),
        ArchiveValue::real(-0.25),
        str("テキスト"),
        ArchiveValue::string(QStringLiteral("mutable"), true),
        ArchiveValue::data(QByteArray(300, 'z')),
        ArchiveValue::date(-86400.5),
        ArchiveValue::null(),
        shared,
        shared,
        byNumber,
        ArchiveValue::attributedText(body, true),
        ArchiveValue::data(*archivedData(ArchiveValue::mutableArray({str("inner")}))),
        ArchiveValue::object(QStringLiteral("NSUUID"), {},
                             {{QStringLiteral("NS.uuidbytes"), ArchiveValue::data(QByteArray(16, '\x07')), true}}),
    });
    const auto bytes = archivedData(good);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, *writeBinaryPlist(*archivePlist(good)));
    const auto back = unarchive(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, good);
    ASSERT_EQ(back->count(), good.count());
    for (qsizetype i = 0; i < good.count(); ++i) {
        EXPECT_EQ(back->at(i).className(), good.at(i).className()) << i;
        EXPECT_EQ(back->at(i).kind(), good.at(i).kind()) << i;
    }
    EXPECT_EQ(back->at(9).identity(), back->at(10).identity());  // one object, referenced twice
    EXPECT_EQ(back->at(11).value(ArchiveValue::integer(7)), str("seven"));
    EXPECT_EQ(back->at(12).toAttributedText()->text(), QStringLiteral("本文"));
    EXPECT_TRUE(back->at(12).isMutableClass());
    const auto inner = unarchive(back->at(13).toData());
    ASSERT_TRUE(inner);
    EXPECT_EQ(*inner, ArchiveValue::mutableArray({str("inner")}));
}

TEST(KeyedArchive, ValuesShareUntilChangedAndFollowNumberRules) {
    ArchiveValue a = ArchiveValue::mutableArray({str("x")});
    ArchiveValue b = a;
    b.append(str("y"));
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 2);
    a.append(a);  // a value cannot contain itself: this appends a copy
    EXPECT_EQ(a.at(1).count(), 1);

    ArchiveValue d = ArchiveValue::dictionary({{str("k"), str("1")}, {str("k"), str("2")}});
    EXPECT_EQ(d.count(), 1);
    EXPECT_EQ(d.value(u"k"), str("2"));
    d.insert(str("k"), str("3"));
    EXPECT_EQ(d.count(), 1);
    EXPECT_EQ(d.value(u"k"), str("3"));
    EXPECT_TRUE(d.value(u"missing").isNil());
    EXPECT_TRUE(a.at(5).isNil());

    // NSNumber's intValue keeps the low 32 bits.
    EXPECT_EQ(ArchiveValue::integer(2147483647).toInt32(), 2147483647);
    EXPECT_EQ(ArchiveValue::integer(2147483648LL).toInt32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(ArchiveValue::integer(4294967295LL).toInt32(), -1);
    EXPECT_EQ(ArchiveValue::integer(-1).toInt32(), -1);
    EXPECT_EQ(ArchiveValue::real(12.9).toInteger(), 12);
    EXPECT_EQ(ArchiveValue::integer(1), ArchiveValue::real(1.0));
    EXPECT_EQ(ArchiveValue::integer(1), ArchiveValue::boolean(true));
    EXPECT_NE(ArchiveValue::integer(2), ArchiveValue::real(2.5));
    // A real or a date that is no number equals another such (two reads of
    // one archive compare equal).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ArchiveValue::real(nan), ArchiveValue::real(-nan));
    EXPECT_EQ(ArchiveValue::date(nan), ArchiveValue::date(-nan));
    EXPECT_NE(ArchiveValue::date(nan), ArchiveValue::date(0.0));
    EXPECT_NE(str("1"), ArchiveValue::integer(1));
    EXPECT_EQ(ArchiveValue::string(QStringLiteral("s"), true), str("s"));
}

TEST(KeyedArchive, RejectsMalformedArchives) {
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"array containing itself", archiveOf({object({{QStringLiteral("NS.objects"), uids({1})}}, 2), kArrayClass})},
        {"two arrays containing each other",
         archiveOf({object({{QStringLiteral("NS.objects"), uids({3})}}, 2), kArrayClass,
                    object({{QStringLiteral("NS.objects"), uids({1})}}, 2)})},
        {"dictionary value reaching its dictionary",
         archiveOf({object({{QStringLiteral("NS.keys"), uids({2})}, {QStringLiteral("NS.objects"), uids({3})}}, 4),
                    pstr("k"), object({{QStringLiteral("NS.objects"), uids({1})}}, 5), kDictionaryClass,
                    kArrayClass})},
        {"element beyond the objects", archiveOf({object({{QStringLiteral("NS.objects"), uids({9})}}, 2), kArrayClass})},
        {"nil element", archiveOf({object({{QStringLiteral("NS.objects"), uids({0})}}, 2), kArrayClass})},
        {"element that is no UID",
         archiveOf({object({{QStringLiteral("NS.objects"), PlistValue::array({pstr("x")})}}, 2), kArrayClass})},
        {"keys and objects of different lengths",
         archiveOf({object({{QStringLiteral("NS.keys"), uids({2, 2})}, {QStringLiteral("NS.objects"), uids({2})}}, 3),
                    pstr("k"), kDictionaryClass})},
        {"object without $class", archiveOf({PlistValue::dictionary({{QStringLiteral("NS.objects"), uids({})}})})},
        {"$class naming a string", archiveOf({object({}, 2), pstr("NSArray")})},
        {"$class naming itself", archiveOf({object({}, 1)})},
        {"class without $classname",
         archiveOf({object({}, 2), PlistValue::dictionary({{QStringLiteral("$classes"), PlistValue::array({})}})})},
        {"$classes with a number",
         archiveOf({object({}, 2), PlistValue::dictionary({{QStringLiteral("$classname"), pstr("NSNull")},
                                                           {QStringLiteral("$classes"),
                                                            PlistValue::array({PlistValue::integer(1)})}})})},
        {"mutable string without text", archiveOf({object({}, 2), classDict({"NSMutableString", "NSString", "NSObject"})})},
        {"date without a time",
         archiveOf({object({{QStringLiteral("NS.time"), pstr("now")}}, 2), classDict({"NSDate", "NSObject"})})},
        {"root beyond the objects", archiveOf({pstr("x")}, PlistValue::uid(5))},
        {"root that is a dictionary", archiveOf({pstr("x")}, PlistValue::dictionary({}))},
        {"an array as an object", archiveOf({PlistValue::array({})})},
        {"a UID as an object", archiveOf({PlistValue::uid(1)})},
        {"not a plist", QByteArray("bplist00 but nothing else")},
    };
    for (const auto& c : cases) EXPECT_FALSE(unarchive(c.bytes)) << c.what;

    // The header checks of the unarchiver.
    auto withTop = [](const char* archiver, PlistValue version) {
        return *writeBinaryPlist(PlistValue::dictionary({
            {QStringLiteral("$version"), version},
            {QStringLiteral("$objects"), PlistValue::array({pstr("$null"), pstr("x")})},
            {QStringLiteral("$archiver"), pstr(archiver)},
            {QStringLiteral("$top"), PlistValue::dictionary({{QStringLiteral("root"), PlistValue::uid(1)}})},
        }));
    };
    EXPECT_TRUE(unarchive(withTop("NSKeyedArchiver", PlistValue::integer(100000))));
    EXPECT_FALSE(unarchive(withTop("NSArchiver", PlistValue::integer(100000))));
    EXPECT_FALSE(unarchive(withTop("NSKeyedArchiver", PlistValue::integer(99999))));
    EXPECT_FALSE(unarchive(withTop("NSKeyedArchiver", pstr("100000"))));
    EXPECT_FALSE(unarchive(*writeBinaryPlist(PlistValue::dictionary(
        {{QStringLiteral("$version"), PlistValue::integer(100000)}, {QStringLiteral("$archiver"), pstr("NSKeyedArchiver")}}))));

    // Controls: shared (non-cyclic) references are fine, and a nil root is nil.
    const auto sharedTwice = unarchive(archiveOf({object({{QStringLiteral("NS.objects"), uids({3, 3})}}, 2), kArrayClass,
                                                  object({{QStringLiteral("NS.objects"), uids({})}}, 2)}));
    ASSERT_TRUE(sharedTwice);
    EXPECT_EQ(sharedTwice->at(0).identity(), sharedTwice->at(1).identity());
    const auto noChain = unarchive(archiveOf({object({{QStringLiteral("NS.objects"), uids({})}}, 2),
                                              PlistValue::dictionary({{QStringLiteral("$classname"), pstr("NSMutableArray")}})}));
    ASSERT_TRUE(noChain);  // $classes is optional
    EXPECT_EQ(noChain->kind(), ArchiveValue::Kind::Array);
    EXPECT_TRUE(noChain->isMutableClass());
    const auto nilRoot = unarchive(archiveOf({pstr("x")}, PlistValue::uid(0)));
    ASSERT_TRUE(nilRoot);
    EXPECT_TRUE(nilRoot->isNil());
}

TEST(KeyedArchive, LimitsNestingAndStaysLinearOnSharedGraphs) {
    auto chain = [](int depth) {
        Arr objects;
        // 1 .. depth: arrays, each holding the next; the class dictionary last.
        for (int i = 0; i < depth; ++i)
            objects.push_back(object({{QStringLiteral("NS.objects"), uids({std::uint64_t(i + 2)})}}, depth + 2));
        objects.push_back(pstr("end"));
        objects.push_back(kArrayClass);
        return archiveOf(objects);
    };
    EXPECT_TRUE(unarchive(chain(300)));
    EXPECT_FALSE(unarchive(chain(kPlistMaxDepth + 1)));
    EXPECT_FALSE(unarchive(chain(5000)));

    // Each array holds the next one twice: decoding and re-encoding keep
    // one object per array.
    const int levels = 100;
    Arr objects;
    for (int i = 0; i < levels; ++i) {
        const auto next = std::uint64_t(i + 2);
        objects.push_back(object({{QStringLiteral("NS.objects"), uids({next, next})}}, levels + 2));
    }
    objects.push_back(pstr("leaf"));
    objects.push_back(kArrayClass);
    const auto value = unarchive(archiveOf(objects));
    ASSERT_TRUE(value);
    const auto again = archivePlist(*value);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->find(u"$objects")->arrayItems().size(), std::size_t(levels + 3));
}

TEST(KeyedArchive, APlainArraySharedAtEveryLevelOfAFieldDecodesOnce) {
    // A field holding [a, a], a = [b, b], ... down `levels` levels: the
    // binary plist stores one array per level, and so does the decoded value
    // (walked as a tree it would have 2^levels leaves).
    auto doubling = [](int levels) {
        PlistValue value = pstr("leaf");
        for (int i = 0; i < levels; ++i) value = PlistValue::array({value, value});
        return archiveOf({object({{QStringLiteral("f"), value}}, 2), classDict({"QMThing", "NSObject"})});
    };
    const auto value = unarchive(doubling(60));
    ASSERT_TRUE(value);
    const ArchiveValue top = value->field(u"f");
    ASSERT_EQ(top.count(), 2);
    EXPECT_EQ(top.at(0).identity(), top.at(1).identity());
    EXPECT_EQ(top.at(0).at(0).identity(), top.at(1).at(1).identity());
    EXPECT_TRUE(unarchive(doubling(kPlistMaxDepth - 8)));
}

TEST(KeyedArchive, NilStandsInlineOnlyAtTheFieldsOwnLevel) {
    // A field's inline list may hold nil (UID 0); a list inside it is an
    // NSArray when written, which holds none, so reading refuses one there.
    auto holding = [](PlistValue field) {
        return archiveOf({object({{QStringLiteral("f"), field}}, 2), classDict({"QMThing", "NSObject"})});
    };
    const auto flat = unarchive(holding(uids({0, 0})));
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->field(u"f").at(0).isNil());
    const auto again = archivedData(*flat);
    ASSERT_TRUE(again);
    EXPECT_EQ(unarchive(*again), flat);

    EXPECT_FALSE(unarchive(holding(PlistValue::array({uids({0})}))));
    EXPECT_FALSE(unarchive(holding(PlistValue::array({PlistValue::dictionary({{QStringLiteral("k"), PlistValue::uid(0)}})}))));
    const auto nested = unarchive(holding(PlistValue::array({PlistValue::array({pstr("x")})})));
    ASSERT_TRUE(nested);
    EXPECT_EQ(unarchive(*archivedData(*nested)), nested);
}

TEST(KeyedArchive, ExpandedSizeCountsASharedContainerAtEveryReference) {
    const ArchiveValue page = ArchiveValue::mutableDictionary({{str("43"), ArchiveValue::string(QString(1000, u'x'))}});
    const std::uint64_t one = expandedSize(page, UINT64_MAX);
    EXPECT_EQ(one, 3 * kExpandedValueCost + 2 * 2 + 2 * 1000);  // dictionary, key "43", 1,000 units
    const ArchiveValue shared = ArchiveValue::mutableArray(Items(10000, page));
    EXPECT_EQ(expandedSize(shared, UINT64_MAX), kExpandedValueCost + 10000 * one);
    EXPECT_EQ(expandedSize(shared, 100000), 100000u);  // counting stops at the limit

    // The archive holds the page once: its decoded graph is small, its
    // expansion is not.
    const auto bytes = archivedData(shared);
    ASSERT_TRUE(bytes);
    EXPECT_LT(bytes->size(), 40000);
    const auto back = unarchive(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(expandedSize(*back, UINT64_MAX), kExpandedValueCost + 10000 * one);
    // What it reaches counts the page once.
    EXPECT_EQ(distinctSize(*back, UINT64_MAX), kExpandedValueCost + one);
}

// A lazily read archive reaches the objects its reading names, each once:
// bytes that nothing names (a large data object beside the records) are
// never reached, and lend its decoding no work.
TEST(KeyedArchive, LazyReadingReachesOnlyWhatIsNamed) {
    Items records;
    for (int i = 0; i < 200; ++i) records.push_back(ArchiveValue::mutableDictionary({{str("0"), ArchiveValue::string(QString::number(i))}}));
    const ArchiveValue root = ArchiveValue::mutableArray({str("ver2"), ArchiveValue::mutableArray(records)});
    const auto unpadded = archivedData(root);
    ASSERT_TRUE(unpadded);
    const QByteArray padded = testsupport::WithUnnamedPadding(*unpadded, 1 << 20);
    ASSERT_GT(padded.size(), 1 << 20);
    std::uint64_t reached[2] = {};
    for (int k = 0; k < 2; ++k) {
        const auto lazy = unarchiveLazily(k ? padded : *unpadded);
        ASSERT_TRUE(lazy && lazy->isLazyArray());
        const ArchiveValue list = lazy->at(1);
        for (int again = 0; again < 2; ++again)  // read twice, counted once
            for (qsizetype i = 0; i < list.count(); ++i) ASSERT_EQ(list.at(i), records[size_t(i)]);
        reached[k] = lazyDecodingWork(list).reachedBytes;
    }
    EXPECT_GT(reached[0], 200u * 4);  // each record's list of references at least
    EXPECT_LT(reached[0], std::uint64_t(unpadded->size()));
    EXPECT_EQ(reached[1], reached[0]);
}

// Texts and data are values: the copies that one string or data object
// becomes at each of its references share one buffer, which counts once.
// Equal values of their own are as many buffers; the archive writes them
// once all the same, so that they read back sharing one.
TEST(KeyedArchive, ExpandedSizeCountsATextOnceHoweverManyValuesShareIt) {
    const ArchiveValue text = ArchiveValue::string(QString(1000, u'x'));
    const ArchiveValue data = ArchiveValue::data(QByteArray(1000, 'y'));
    Items ownTexts;
    for (int i = 0; i < 10000; ++i) ownTexts.push_back(ArchiveValue::string(QString(1000, u'x')));
    const std::uint64_t values = 10001 * kExpandedValueCost;  // the array and its elements
    const struct {
        const char* what;
        ArchiveValue array;
        std::uint64_t size, readBack;
    } cases[] = {
        {"one text named 10,000 times", ArchiveValue::array(Items(10000, text)), values + 2 * 1000, values + 2 * 1000},
        {"one data named 10,000 times", ArchiveValue::array(Items(10000, data)), values + 1000, values + 1000},
        {"10,000 equal texts of their own", ArchiveValue::array(ownTexts), values + 10000 * 2 * 1000,
         values + 2 * 1000},
    };
    auto buffer = [](const ArchiveValue& v) -> const void* {
        return v.kind() == ArchiveValue::Kind::Data ? static_cast<const void*>(v.toData().constData())
                                                    : static_cast<const void*>(v.toString().constData());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expandedSize(c.array, UINT64_MAX), c.size);
        const auto bytes = archivedData(c.array);
        ASSERT_TRUE(bytes);
        EXPECT_LT(bytes->size(), 25000);  // the text written once
        for (const auto& back : {unarchive(*bytes), unarchiveLazily(*bytes)}) {
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, c.array);
            const ArchiveValue::Items& read = back->items();
            EXPECT_EQ(buffer(read[1]), buffer(read[9999]));
        }
        EXPECT_EQ(expandedSize(*unarchive(*bytes), UINT64_MAX), c.readBack);
    }
}

// A document read element by element decodes each element when asked;
// a long text that all of them name is held once, not once per element.
TEST(KeyedArchive, LazilyReadElementsShareTheTextTheyAllName) {
    const QByteArray body(100000, 'b');
    Items records;
    for (int i = 0; i < 2000; ++i)
        records.push_back(ArchiveValue::mutableDictionary(
            {{str("24"), ArchiveValue::data(body)}, {str("11"), ArchiveValue::string(QString::number(i))}}));
    const auto bytes = archivedData(ArchiveValue::mutableArray(std::move(records)));
    ASSERT_TRUE(bytes);
    EXPECT_LT(bytes->size(), 250000);  // the text once

    const size_t before = testsupport::HeapBytesInUse();
    auto root = unarchiveLazily(*bytes);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->isLazyArray());
    std::vector<QByteArray> held;
    for (qsizetype i = 0; i < root->count(); ++i) {
        const ArchiveValue record = root->at(i);
        ASSERT_EQ(record.value(u"11").toString(), QString::number(i));
        held.push_back(record.value(u"24").toData());
    }
    // Copies of their own would hold 200 MB.
    EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(2 * 1024 * 1024));
    EXPECT_EQ(held.front(), body);
    EXPECT_EQ(held[1].constData(), held.back().constData());
}

// Read lazily, a record of a list below the root keeps every entry that
// decodes: a malformed value or key leaves out its entry, a malformed record
// reads as Nil, and the records beside it read whole. The whole reader
// refuses all of these but a text in a record's place, and a root list
// naming no object stays refused.
TEST(KeyedArchive, LazilyReadRecordsLeaveOutOnlyWhatIsDamaged) {
    Items records;
    for (int i = 0; i < 3; ++i)
        records.push_back(ArchiveValue::mutableDictionary(
            {{str("1"), ArchiveValue::string(QString::number(i))}, {str("43"), ArchiveValue::string(QStringLiteral("title %1").arg(i))}}));
    const ArchiveValue doc =
        ArchiveValue::mutableArray({ArchiveValue::mutableArray({str("ver2")}), ArchiveValue::mutableArray(records)});
    const QByteArray good = *archivedData(doc);
    const ArchiveValue kept = ArchiveValue::mutableDictionary({{str("1"), str("1")}});
    for (const testsupport::RecordDamage damage : testsupport::kEveryRecordDamage) {
        SCOPED_TRACE(testsupport::DamageName(damage));
        const std::string bad =
            testsupport::DamageRecord(std::string(good.constData(), size_t(good.size())), 1, 1, QStringLiteral("43"), damage);
        ASSERT_FALSE(bad.empty());
        // A list may hold a text: only the documents' readers find it wrong.
        const bool aText = damage == testsupport::RecordDamage::RecordIsAText;
        EXPECT_EQ(bool(unarchive(std::string_view(bad))), aText);
        const auto lazy = unarchiveLazily(QByteArray(bad.data(), qsizetype(bad.size())));
        ASSERT_TRUE(lazy && lazy->isLazyArray());
        EXPECT_EQ(lazy->at(0), doc.at(0));
        const ArchiveValue list = lazy->at(1);
        ASSERT_EQ(list.count(), 3);
        EXPECT_EQ(list.at(0), records[0]);
        EXPECT_EQ(list.at(1), testsupport::DamagesOneValue(damage) ? kept : aText ? str("damaged") : ArchiveValue());
        EXPECT_EQ(list.at(2), records[2]);
        EXPECT_EQ(list.items().size(), 3u);
    }
    auto rootNaming = [](PlistValue elements) {
        return archiveOf({object({{QStringLiteral("NS.objects"), elements}}, 3),
                          object({{QStringLiteral("NS.objects"), uids({})}}, 3), kMutableArrayClass});
    };
    EXPECT_TRUE(unarchiveLazily(rootNaming(uids({2}))));
    EXPECT_FALSE(unarchiveLazily(rootNaming(uids({2, 0}))));
    EXPECT_FALSE(unarchiveLazily(rootNaming(uids({2, 99}))));
}

// Records that all name one large value: read lazily, the value is decoded
// for the first record and once more, and that decoding is shared by every
// later record, also along a chain of lists each naming
// the one below twice (a tree of 2^40 numbers); the decoding work stays a
// small multiple of what the archive holds. A record list naming one large
// record over and over is refused once its work passes the archive's bound:
// its records read as Nil from then on.
TEST(KeyedArchive, LazyRecordsShareWhatTheyAllNameAndWorkStaysWithinTheArchiveSize) {
    Items numbers;
    for (int i = 0; i < 5000; ++i) numbers.push_back(ArchiveValue::integer(1000000 + i));
    const ArchiveValue list = ArchiveValue::mutableArray(numbers);
    ArchiveValue chain = ArchiveValue::array({ArchiveValue::integer(7)});
    for (int level = 0; level < 40; ++level) chain = ArchiveValue::array({chain, chain});
    Entries many;
    for (int k = 0; k < 300; ++k) many.emplace_back(ArchiveValue::string(QString::number(k)), str("x"));
    const ArchiveValue large = ArchiveValue::mutableDictionary(many);

    auto recordsNaming = [](const ArchiveValue& shared) {
        Items records;
        for (int i = 0; i < 5000; ++i)
            records.push_back(ArchiveValue::mutableDictionary(
                {{str("0"), ArchiveValue::string(QString::number(i))}, {str("9"), shared}}));
        return records;
    };
    struct {
        const char* what;
        Items records;
        bool refused;
    } cases[] = {
        {"5,000 records naming one list of 5,000 numbers", recordsNaming(list), false},
        {"5,000 records naming a chain of 40 doubling lists", recordsNaming(chain), false},
        {"one record of 300 entries named 5,000 times", Items(5000, large), true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bytes = archivedData(ArchiveValue::mutableArray({str("ver2"), ArchiveValue::mutableArray(c.records)}));
        ASSERT_TRUE(bytes);
        ASSERT_LT(bytes->size(), 500000);
        const auto root = unarchiveLazily(*bytes);
        ASSERT_TRUE(root && root->isLazyArray());
        const ArchiveValue records = root->at(1);
        ASSERT_EQ(records.count(), 5000);
        ArchiveValue first;
        int read = 0;
        for (qsizetype i = 0; i < records.count(); ++i) {
            const ArchiveValue record = records.at(i);
            if (record.isNil()) break;
            ++read;
            if (c.refused) continue;
            ASSERT_EQ(record.value(u"0").toString(), QString::number(i));
            const ArchiveValue shared = record.value(u"9");
            // The second record's decoding is the one kept.
            if (i == 1) first = shared;
            if (i > 1) ASSERT_EQ(shared.identity(), first.identity()) << i;
        }
        const LazyDecodingWork work = lazyDecodingWork(records);
        EXPECT_EQ(work.exhausted, c.refused);
        if (c.refused) {
            EXPECT_LT(read, 5000);
            EXPECT_TRUE(records.at(0).isNil());
            EXPECT_LE(work.done, kLazyWorkPerByte * std::uint64_t(bytes->size()) + kLazyWorkAllowance);
            continue;
        }
        EXPECT_EQ(read, 5000);
        // Each record's own entries, and the shared value twice (decoded
        // for every record, the list alone would take 50 million units).
        EXPECT_LT(work.done, std::uint64_t(5000 * 20 + 2 * 5000 * 2));
        if (c.records[0].value(u"9") == list) {
            EXPECT_EQ(first, list);
        } else {
            ArchiveValue bottom = first;
            for (int level = 0; level < 40; ++level) {
                ASSERT_EQ(bottom.count(), 2);
                ASSERT_EQ(bottom.at(0).identity(), bottom.at(1).identity());
                bottom = bottom.at(1);
            }
            EXPECT_EQ(bottom, ArchiveValue::array({ArchiveValue::integer(7)}));
        }
    }
}

TEST(KeyedArchive, SurvivesRandomDamage) {
    // Damage anywhere (trailer, markers, UIDs, class dictionaries, run
    // information) must give a value or nothing, never a crash or a hang.
    TextAttributes a;
    a.font = TextFont{QStringLiteral("Osaka"), 12, true};
    a.color = TextColor::fromRgb8(1, 2, 3);
    AttributedText text(QStringLiteral("abc def ghi"), a);
    text.modifyAttributes(4, 3, [](TextAttributes& b) { b.underline = 1; });
    const QByteArray seeds[] = {
        *archivedData(ArchiveValue::mutableArray({ArchiveValue::attributedText(text),
                                                  ArchiveValue::mutableDictionary({{str("1"), str("2")}}),
                                                  ArchiveValue::date(3), ArchiveValue::null()})),
        AppleArchive("NSAttributedString.archive"),
        AppleArchive("NSKeyedUnarchiver-ComplexTest.plist"),
    };
    std::mt19937 random(99);
    for (const QByteArray& seed : seeds) {
        ASSERT_TRUE(unarchive(seed));
        for (int round = 0; round < 3000; ++round) {
            QByteArray damaged = seed;
            const int flips = 1 + int(random() % 3);
            for (int k = 0; k < flips; ++k)
                damaged[qsizetype(random() % std::uint32_t(damaged.size()))] = char(random() & 0xFF);
            if (const auto v = unarchive(damaged)) (void)archivedData(*v);
        }
    }
    SUCCEED();
}

TEST(KeyedArchive, TakingTheTopDecodesAsReadingItDoes) {
    // Giving up each object once decoded changes no result: shared
    // objects, class dictionaries met again, cycles and damage alike.
    const ArchiveValue shared = ArchiveValue::mutableDictionary({{str("k"), str("v")}});
    const QByteArray seeds[] = {
        *archivedData(ArchiveValue::mutableArray({shared, shared, ArchiveValue::array({shared}),
                                                  ArchiveValue::data(nestedBody(3)), ArchiveValue::date(3),
                                                  ArchiveValue::null()})),
        AppleArchive("NSKeyedUnarchiver-ComplexTest.plist"),
        AppleArchive("NSAttributedString.archive"),
        archiveOf({object({{QStringLiteral("NS.objects"), uids({3})}}, 2), kArrayClass,
                   object({{QStringLiteral("NS.objects"), uids({1})}}, 2)}),
    };
    auto taken = [](const QByteArray& bytes) -> std::optional<ArchiveValue> {
        const auto plist = readPlist(bytes);
        if (!plist) return std::nullopt;
        auto unarchiver = KeyedUnarchiver::fromPlist(*plist);
        if (!unarchiver) return std::nullopt;
        return std::move(*unarchiver).takeTop();
    };
    std::mt19937 random(7);
    int decoded = 0;
    for (const QByteArray& seed : seeds) {
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = seed;
            if (round > 0) bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random() & 0xFF);
            const auto read = unarchive(bytes);
            ASSERT_EQ(taken(bytes), read) << round;
            ASSERT_EQ(unarchive(QByteArray(bytes)), read) << round;
            decoded += read ? 1 : 0;
        }
    }
    EXPECT_GT(decoded, 400);

    // Taking items moves them out of a value no one shares, and copies
    // them out of a shared one.
    ArchiveValue list = ArchiveValue::mutableArray({str("a"), str("b")});
    ArchiveValue copy = list;
    EXPECT_EQ(copy.takeItems(), (Items{str("a"), str("b")}));
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.takeItems().size(), 2u);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(str("x").takeItems().empty());

    PlistValue plistList = PlistValue::array({pstr("a")});
    const PlistValue plistCopy = plistList;
    EXPECT_EQ(plistList.takeArrayItems(), Arr{pstr("a")});
    EXPECT_TRUE(plistList.arrayItems().empty());
    EXPECT_EQ(plistCopy.arrayItems(), Arr{pstr("a")});
}

TEST(KeyedArchive, ReadingLazilyGivesWhatReadingAtOnceGives) {
    // A document's layout: a root list whose elements are lists of
    // records, beside plain values; Apple's archives; a list that holds
    // itself further down. Damaged in turn: whatever the whole reader
    // decodes, the lazy one decodes alike; where the whole reader refuses,
    // the lazy one gives Nil elements or values, never a crash or a hang.
    const ArchiveValue shared = ArchiveValue::mutableDictionary({{str("k"), str("v")}});
    const ArchiveValue pages = ArchiveValue::mutableArray(
        {ArchiveValue::mutableDictionary({{str("1"), str("a")}, {str("44"), ArchiveValue::data(nestedBody(1))}}),
         shared, shared, ArchiveValue::mutableDictionary({{str("2"), ArchiveValue::array({str("deep")})}})});
    const QByteArray seeds[] = {
        *archivedData(ArchiveValue::mutableArray({ArchiveValue::mutableArray({str("ver2"), str("")}),
                                                  ArchiveValue::array({ArchiveValue::integer(7)}), pages,
                                                  ArchiveValue::date(3), ArchiveValue::null()})),
        AppleArchive("NSKeyedUnarchiver-ComplexTest.plist"),
        AppleArchive("NSAttributedString.archive"),
        AppleArchive("NSKeyedUnarchiver-ArrayTest.plist"),
        archiveOf({object({{QStringLiteral("NS.objects"), uids({3})}}, 2), kArrayClass,
                   object({{QStringLiteral("NS.objects"), uids({1})}}, 2)}),
        archiveOf({pstr("inline root")}, pstr("scalar")),
    };
    std::mt19937 random(11);
    int same = 0;
    for (const QByteArray& seed : seeds) {
        ASSERT_FALSE(seed.isEmpty());
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = seed;
            if (round > 0) bytes[qsizetype(random() % std::uint32_t(bytes.size()))] = char(random() & 0xFF);
            const auto whole = unarchive(bytes);
            const auto lazy = unarchiveLazily(bytes);
            if (whole) {
                ASSERT_TRUE(lazy) << round;
                // Element by element, then all at once.
                for (qsizetype k = 0; k < whole->count() && whole->kind() == ArchiveValue::Kind::Array; ++k)
                    ASSERT_EQ(lazy->at(k), whole->at(k)) << round;
                ASSERT_EQ(*lazy, *whole) << round;
                ++same;
            } else if (lazy && lazy->isLazyArray()) {
                for (qsizetype k = 0; k < lazy->count(); ++k) {
                    const ArchiveValue element = lazy->at(k);
                    for (qsizetype j = 0; j < element.count(); ++j) (void)element.at(j);
                }
                (void)archivedData(*lazy);
            }
        }
    }
    EXPECT_GT(same, 500);

    // The root and the lists it holds stay in the archive; what they hold
    // is decoded.
    const auto doc = unarchiveLazily(seeds[0]);
    ASSERT_TRUE(doc && doc->isLazyArray());
    EXPECT_TRUE(doc->isMutableClass());
    EXPECT_EQ(doc->count(), 5);
    const ArchiveValue stored = doc->at(2);
    EXPECT_TRUE(stored.isLazyArray());
    EXPECT_EQ(stored.count(), 4);
    EXPECT_FALSE(stored.at(3).value(u"2").isLazyArray());
    EXPECT_EQ(stored.at(3).value(u"2"), ArchiveValue::array({str("deep")}));
    EXPECT_EQ(doc->at(1), ArchiveValue::array({ArchiveValue::integer(7)}));
    EXPECT_TRUE(doc->at(5).isNil());
    // A change decodes the elements first.
    ArchiveValue changed = *doc;
    changed.append(str("more"));
    EXPECT_FALSE(changed.isLazyArray());
    EXPECT_EQ(changed.count(), 6);
    EXPECT_EQ(changed.at(2), pages);
    EXPECT_EQ(doc->count(), 5);

    // The list that holds itself: its lazy levels end, and the rest is
    // refused as the whole reader refuses it.
    const auto cyclic = unarchiveLazily(seeds[4]);
    ASSERT_TRUE(cyclic && cyclic->isLazyArray());
    EXPECT_TRUE(cyclic->at(0).isLazyArray());
    EXPECT_TRUE(cyclic->at(0).at(0).isNil());
    EXPECT_FALSE(unarchive(seeds[4]));
}

TEST(KeyedArchive, TenThousandPageDocumentRoundTrips) {
    // The shape of a serialized card document: header, preference arrays,
    // and one mutable dictionary per page whose key 44 holds a nested archive.
    Items pages;
    pages.reserve(10000);
    const int keys[] = {1, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                        23, 31, 35, 36, 41, 42, 43, 44, 51, 52, 53, 54, 55, 56, 61};
    for (int p = 0; p < 10000; ++p) {
        Entries entries;
        for (int k : keys) {
            const ArchiveValue key = ArchiveValue::string(QString::number(k));
            if (k == 44) entries.emplace_back(key, ArchiveValue::data(nestedBody(p)));
            else if (k == 43) entries.emplace_back(key, ArchiveValue::string(QStringLiteral("題名 %1").arg(p)));
            else if (k == 3) entries.emplace_back(key, ArchiveValue::string(QStringLiteral("2024/03/01 12:%1").arg(p % 60)));
            else entries.emplace_back(key, ArchiveValue::string(QString::number((p + k) % 32)));
        }
        pages.push_back(ArchiveValue::mutableDictionary(std::move(entries)));
    }
    Items cells;
    for (int i = 0; i < 16740; ++i) cells.push_back(ArchiveValue::integer(i % 7 == 0 ? 4294967295LL : i));
    const ArchiveValue root = ArchiveValue::mutableArray({
        ArchiveValue::mutableArray({str("ver2"), str("")}),
        ArchiveValue::mutableArray(std::move(cells)),
        ArchiveValue::mutableArray(std::move(pages)),
    });
    const auto bytes = archivedData(root);
    ASSERT_TRUE(bytes);
    const auto back = unarchive(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, root);
    const ArchiveValue page = back->at(2).at(9876);
    EXPECT_EQ(page.value(u"43"), ArchiveValue::string(QStringLiteral("題名 9876")));
    const auto body = unarchiveAttributedText(page.value(u"44").toData());
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text(), QStringLiteral("ページ 9876 の本文"));
    EXPECT_EQ(back->at(1).at(7).toInt32(), -1);

    // Read lazily page by page, the document takes a small part of the
    // decoding work its size allows.
    const auto lazy = unarchiveLazily(*bytes);
    ASSERT_TRUE(lazy);
    const ArchiveValue lazyPages = lazy->at(2);
    for (qsizetype p = 0; p < lazyPages.count(); ++p) ASSERT_EQ(lazyPages.at(p), root.at(2).at(p)) << p;
    EXPECT_LT(lazyDecodingWork(lazyPages).done, kLazyWorkPerByte * std::uint64_t(bytes->size()) / 4);
}

// Values given up to the writer (temporaries nothing else holds) are kept
// as its own copies: the archive is the one written from values their
// callers keep, a value made after one given up, in the buffer that one
// left, is never taken for it, and a copy of the writer goes on alone.
TEST(KeyedArchive, ValuesGivenUpToTheWriterAreKeptAsItsOwn) {
    // Texts and data of every length class: empty, short, many to fill
    // several blocks, and longer ones than a block shares.
    std::vector<QString> texts{QString(), QStringLiteral("a"), QString(20000, u'長')};
    std::vector<QByteArray> datas{QByteArray(), QByteArray("\x00\x01", 2), QByteArray(70000, 'd')};
    for (int i = 0; i < 3000; ++i) {
        texts.push_back(QStringLiteral("文字列 %1").arg(i % 2000));  // the last 1000 repeat
        datas.push_back(QByteArray::number(i) + QByteArray(i % 300, 'x'));
    }
    // A root array of the texts and data; `given` hands each over as a
    // temporary of its own.
    const auto archive = [&](KeyedArchiveWriter& w, bool given, std::size_t from, std::size_t to) {
        const KeyedArchiveWriter::Uid root = w.object(2);
        const KeyedArchiveWriter::Value list = w.referenceList(2 * (to - from));
        for (std::size_t i = from; i < to; ++i) {
            const QString copy(texts[i].constData(), texts[i].size());
            w.setItem(list, 2 * (i - from), given ? w.string(QString(copy)) : w.string(texts[i]));
            w.setItem(list, 2 * (i - from) + 1,
                      given ? w.data(QByteArray(datas[i].constData(), datas[i].size())) : w.data(datas[i]));
        }
        w.setArrayFields(root, list, w.classRef({QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                                                 QStringLiteral("NSObject")}));
        w.setRoot(root);
        return *w.binary();
    };
    KeyedArchiveWriter kept, given;
    const QByteArray written = archive(kept, false, 0, texts.size());
    EXPECT_TRUE(archive(given, true, 0, texts.size()) == written);
    const auto back = unarchive(written);
    ASSERT_TRUE(back);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(back->at(qsizetype(2 * i)).toString(), texts[i]) << i;
        ASSERT_EQ(back->at(qsizetype(2 * i + 1)).toData(), datas[i]) << i;
    }

    // The property list of an archive outlives its writer.
    std::optional<PlistValue> plist;
    {
        KeyedArchiveWriter w;
        const KeyedArchiveWriter::Uid root = w.object(2);
        const KeyedArchiveWriter::Value list = w.referenceList(2);
        w.setItem(list, 0, w.string(QString(texts[3].constData(), texts[3].size())));
        w.setItem(list, 1, w.data(QByteArray(datas[3].constData(), datas[3].size())));
        w.setArrayFields(root, list, w.classRef({QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
        w.setRoot(root);
        plist = w.plist();
    }
    const auto again = writeBinaryPlist(*plist);
    ASSERT_TRUE(again);
    const auto fromPlist = unarchive(*again);
    ASSERT_TRUE(fromPlist);
    EXPECT_EQ(fromPlist->at(0).toString(), texts[3]);
    EXPECT_EQ(fromPlist->at(1).toData(), datas[3]);

    // One text after another of the same length, each made once the one
    // before has gone.
    KeyedArchiveWriter w;
    std::vector<KeyedArchiveWriter::Uid> uids;
    for (char16_t c = u'a'; c <= u'z'; ++c) uids.push_back(w.string(QString(40, QChar(c))));
    std::sort(uids.begin(), uids.end());
    EXPECT_EQ(std::unique(uids.begin(), uids.end()), uids.end());

    // A copy made halfway, each going on with other values.
    KeyedArchiveWriter first;
    for (std::size_t i = 0; i < 1500; ++i) first.string(QString(texts[i].constData(), texts[i].size()));
    KeyedArchiveWriter second = first;
    for (std::size_t i = 1500; i < 3000; ++i) {
        first.string(QString(texts[i].constData(), texts[i].size()));
        second.string(QStringLiteral("other %1").arg(i));
    }
    for (KeyedArchiveWriter* one : {&first, &second}) {
        const KeyedArchiveWriter::Uid root = one->object(2);
        const KeyedArchiveWriter::Value list = one->referenceList(1500);
        for (std::size_t i = 0; i < 1500; ++i) one->setItem(list, i, one->string(texts[i]));
        one->setArrayFields(root, list, one->classRef({QStringLiteral("NSArray"), QStringLiteral("NSObject")}));
        one->setRoot(root);
        const auto read = unarchive(*one->binary());
        ASSERT_TRUE(read);
        for (std::size_t i = 0; i < 1500; ++i) ASSERT_EQ(read->at(qsizetype(i)).toString(), texts[i]) << i;
    }
}

TEST(KeyedArchiveCrossCheck, IndependentReadersAcceptOurArchives) {
    TextAttributes style;
    style.font = TextFont{QStringLiteral("Osaka"), 14};
    style.color = TextColor::blueColor();
    AttributedText text(QStringLiteral("abc"), style);
    text.append(AttributedText(QStringLiteral("def")));
    const ArchiveValue root = ArchiveValue::mutableArray({
        ArchiveValue::mutableArray({str("ver2"), str("")}),
        ArchiveValue::mutableArray({ArchiveValue::integer(-1), ArchiveValue::integer(100000)}),
        ArchiveValue::mutableArray({ArchiveValue::mutableDictionary(
            {{str("1"), str("1")}, {str("44"), ArchiveValue::data(*archiveAttributedText(text))}})}),
        ArchiveValue::attributedText(text),
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.archive"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*archivedData(root));
    f.close();

    bool ranOne = false;
    const QString plistutil = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    if (!plistutil.isEmpty()) {
        ranOne = true;
        const QString xml = dir.filePath(QStringLiteral("doc.xml"));
        const ProcessResult r =
            runProcess(plistutil.toStdString(), {"-i", path.toStdString(), "-o", xml.toStdString(), "-f", "xml"});
        ASSERT_TRUE(r.ok()) << r.stdErr;
        QFile x(xml);
        ASSERT_TRUE(x.open(QIODevice::ReadOnly));
        const auto fromXml = unarchive(x.readAll());
        ASSERT_TRUE(fromXml);
        EXPECT_EQ(*fromXml, root);
    }
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!python.isEmpty()) {
        ranOne = true;
        const char* script =
            "import plistlib, sys\n"
            "with open(sys.argv[1], 'rb') as f: p = plistlib.load(f)\n"
            "o = p['$objects']\n"
            "assert p['$archiver'] == 'NSKeyedArchiver' and p['$version'] == 100000\n"
            "assert p['$top'] == {'root': plistlib.UID(1)} and o[0] == '$null'\n"
            "def cls(i): return o[o[i]['$class'].data]\n"
            "assert cls(1)['$classes'] == ['NSMutableArray', 'NSArray', 'NSObject']\n"
            "page = o[o[o[1]['NS.objects'][2].data]['NS.objects'][0].data]\n"
            "assert cls(o[o[1]['NS.objects'][2].data]['NS.objects'][0].data)['$classname'] == 'NSMutableDictionary'\n"
            "inner = plistlib.loads(o[page['NS.objects'][1].data])\n"
            "a = inner['$objects'][1]\n"
            "assert inner['$objects'][a['NSString'].data] == 'abcdef'\n"
            "assert inner['$objects'][a['NSAttributeInfo'].data]['NS.data'] == bytes([3, 0, 3, 1])\n"
            "print('ok')\n";
        const ProcessResult r = runProcess(python.toStdString(), {"-c", script, path.toStdString()});
        ASSERT_TRUE(r.ok()) << r.stdErr;
        EXPECT_EQ(r.stdOut, "ok\n");
    }
    if (!ranOne) GTEST_SKIP() << "neither plistutil nor python3 is installed";
}

// Records whose key and value lists are one list of the binary plist: read
// all at once, each record walks the shared lists again. Within the work an
// archive of that size allows they read; past it the archive is refused
// instead of growing with the square of its size.
TEST(KeyedArchive, RecordsSharingTheListsOfTheBinaryPlistStayWithinTheArchivesWork) {
    auto archiveOf = [](size_t records, size_t entries) {
        using Ref = BinaryPlistBuilder::Ref;
        BinaryPlistBuilder b;
        const size_t firstRecord = 4, firstKey = firstRecord + records, firstValue = firstKey + entries;
        const Ref keys = b.array(entries), values = b.array(entries);
        for (size_t i = 0; i < entries; ++i) {
            b.setItem(keys, i, b.uid(firstKey + i));
            b.setItem(values, i, b.uid(firstValue + i));
        }
        auto classOf = [&b](const char16_t* name, const char16_t* base) {
            const Ref c = b.dictionary(2), chain = b.array(3);
            b.setItem(chain, 0, b.string(name));
            b.setItem(chain, 1, b.string(base));
            b.setItem(chain, 2, b.string(u"NSObject"));
            b.setItem(c, 0, b.string(u"$classname"));
            b.setItem(c, 1, b.string(u"$classes"));
            b.setItem(c, 2, b.string(name));
            b.setItem(c, 3, chain);
            return c;
        };
        const Ref arrayClass = classOf(u"NSMutableArray", u"NSArray");
        const Ref dictionaryClass = classOf(u"NSMutableDictionary", u"NSDictionary");
        auto entry = [&](size_t i) -> Ref {
            if (i == 0) return b.string(u"$null");
            if (i == 2) return arrayClass;
            if (i == 3) return dictionaryClass;
            if (i == 1) {
                const Ref list = b.array(records), root = b.dictionary(2);
                for (size_t r = 0; r < records; ++r) b.setItem(list, r, b.uid(firstRecord + r));
                b.setItem(root, 0, b.string(u"NS.objects"));
                b.setItem(root, 1, b.string(u"$class"));
                b.setItem(root, 2, list);
                b.setItem(root, 3, b.uid(2));
                return root;
            }
            if (i < firstKey) {
                const Ref record = b.dictionary(3);
                b.setItem(record, 0, b.string(u"NS.keys"));
                b.setItem(record, 1, b.string(u"NS.objects"));
                b.setItem(record, 2, b.string(u"$class"));
                b.setItem(record, 3, keys);
                b.setItem(record, 4, values);
                b.setItem(record, 5, b.uid(3));
                return record;
            }
            if (i < firstValue) return b.string(QString::number(i - firstKey));
            return b.integer(std::int64_t(i - firstValue));
        };
        return writeKeyedArchive(b, firstValue + entries, 1, entry);
    };

    const auto small = archiveOf(2000, 10);
    ASSERT_TRUE(small);
    const auto read = unarchive(*small);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), 2000);
    EXPECT_EQ(read->at(1999).value(u"9").toInteger(), 9);

    // 2,000 records of 2,000 entries each: 8 million elements from about
    // 130 KB.
    const auto large = archiveOf(2000, 2000);
    ASSERT_TRUE(large);
    ASSERT_LT(kLazyWorkPerByte * std::uint64_t(large->size()) + kLazyWorkAllowance, 4000000u);
    EXPECT_FALSE(unarchive(*large));
    EXPECT_FALSE(unarchive(std::string_view(large->constData(), size_t(large->size()))));
    EXPECT_FALSE(unarchive(QByteArray(*large)));
    const auto lazy = unarchiveLazily(*large);
    ASSERT_TRUE(lazy && lazy->isLazyArray());
    qsizetype records = 0;
    while (records < lazy->count() && !lazy->at(records).isNil()) ++records;
    EXPECT_LT(records, 2000);
    EXPECT_TRUE(lazyDecodingWork(*lazy).exhausted);
}
