#include "foundation/cocoaserialize.h"

#include "foundation/enigma.h"
#include "platform/bplist.h"
#include "platform/files.h"
#include "platform/process.h"
#include "support/heapusage.h"
#include "support/hostilecard.h"
#include "support/styledcard.h"
#include "support/temphome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using platform::ArchiveValue;
using Record = CocoaSerialize::Record;
using Value = CocoaSerialize::Value;

namespace {

using testsupport::TextStyle;

// A body with several styled runs: plain, bold, italic, underlined,
// coloured Japanese text and a character outside the BMP.
AttributedString::Handle styledBody() {
    auto body = std::make_shared<platform::AttributedText>();
    body->append(platform::AttributedText(QStringLiteral("Plain "), TextStyle("Osaka", 12)));
    body->append(platform::AttributedText(QStringLiteral("bold "), TextStyle("Osaka", 12, true)));
    body->append(platform::AttributedText(QStringLiteral("italic "), TextStyle("Osaka", 12, false, true)));
    body->append(platform::AttributedText(QStringLiteral("下線 "), TextStyle("Osaka", 12, false, false, 1)));
    body->append(platform::AttributedText(QString::fromUtf8("赤い日本語"),
                                          TextStyle("Hiragino Mincho ProN W3", 14, false, false, std::nullopt,
                                                platform::TextColor::fromRgb8(255, 0, 0))));
    body->append(platform::AttributedText(QString::fromUtf8(" 𠮷野家\n"), TextStyle("Osaka", 18, true, true, 1)));
    return body;
}

Record cardPage(int64_t n) {
    Record page;
    page[1] = int64_t(1);
    page[2] = int64_t(-7);
    page[3] = std::string("2024/03/05 06:07:08");
    page[11] = int64_t(2024);
    page[17] = 1.0;  // a double, as after an earlier read
    page[41] = std::string("\x01\x00\x00\x0C\x00", 5) + "styled bytes";
    page[42] = std::string("12abc");
    page[43] = std::string("タイトル 𠮷");
    page[44] = styledBody();
    page[61] = n;
    return page;
}

Record boardItem() {
    Record item;
    item[1] = int64_t(3);
    item[11] = int64_t(2024);
    item[12] = int64_t(3);
    item[13] = int64_t(5);
    item[14] = int64_t(-1);
    item[15] = int64_t(0);
    item[24] = styledBody();
    item[31] = std::string("タグ");
    return item;
}

// Record key 44/24 and the others as they should read back.
void expectSameRecord(const Record& got, const Record& want) {
    EXPECT_EQ(got.size(), want.size());
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        ASSERT_NE(it, got.end()) << "key " << k;
        EXPECT_EQ(it->second, v) << "key " << k;
    }
}

std::string bytesOf(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }

// The stored (undecoded) value under key of stored record i of an element.
ArchiveValue storedEntry(const ArchiveValue& root, int element, int i, const char* key) {
    return root.at(element).at(i).value(QString::fromUtf8(key));
}

// What the writer collected so far, read back.
ArchiveValue collected(CocoaSerialize& w) { return CocoaSerialize::LoadBytes(bytesOf(*w.ArchiveData())); }

struct TempFolder {
    QTemporaryDir dir;
    std::string file(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
};

} // namespace

// --- Header and simple elements -------------------------------------------

TEST(CocoaSerializeHeader, NameAndPasswordRoundTrip) {
    for (const std::string pw : {std::string(), std::string("abcXYZ019"), std::string("パスワード")}) {
        CocoaSerialize w;
        w.AddHeader("ver2", pw);
        ArchiveValue stored = collected(w).at(0);
        EXPECT_EQ(stored.at(0).toStdString(), "ver2");
        EXPECT_EQ(stored.at(1).toStdString(), Enigma::Encode(pw, Enigma::ContentKey()));
        if (pw.empty()) EXPECT_EQ(stored.at(1).toStdString(), "");

        ArchiveValue root = collected(w);
        std::string name = "old", password = "old";
        CocoaSerialize().RestoreHeader(root, 0, name, password);
        EXPECT_EQ(name, "ver2");
        EXPECT_EQ(password, pw);
    }
}

TEST(CocoaSerializeHeader, ElementsBeforeTheHeaderAreDropped) {
    CocoaSerialize w;
    w.AddArrayInteger({1, 2, 3});  // no root array yet: lost
    w.AddArrayString({"lost"});
    w.AddHeader("ver1", "");
    w.AddArrayInteger({4});
    ASSERT_EQ(collected(w).count(), 2);
    EXPECT_EQ(collected(w).at(0).at(0).toStdString(), "ver1");
    EXPECT_EQ(collected(w).at(1).at(0).toInteger(), 4);
    // A second AddHeader starts over.
    w.AddHeader("ver2", "");
    EXPECT_EQ(collected(w).count(), 1);
}

TEST(CocoaSerializeArrays, IntegersAreReadAsSignExtended32BitValues) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddArrayInteger({0, -1, 2147483647, -2147483648LL, 2147483648LL, 4294967297LL});
    ASSERT_EQ(collected(w).at(1).at(4).toInteger(), 2147483648LL);  // written as 64-bit
    ArchiveValue root = collected(w);

    std::vector<int64_t> values(6, 99);
    CocoaSerialize().RestoreArrayInteger(root, 1, values);
    EXPECT_EQ(values, (std::vector<int64_t>{0, -1, 2147483647, -2147483648LL, -2147483648LL, 1}));

    // Exactly as many items as the caller's array holds are read.
    std::vector<int64_t> three(3, 99);
    CocoaSerialize().RestoreArrayInteger(root, 1, three);
    EXPECT_EQ(three, (std::vector<int64_t>{0, -1, 2147483647}));
    // A caller's array longer than the stored one keeps its remaining values.
    std::vector<int64_t> eight(8, 99);
    CocoaSerialize().RestoreArrayInteger(root, 1, eight);
    EXPECT_EQ(eight[5], 1);
    EXPECT_EQ(eight[6], 99);
    EXPECT_EQ(eight[7], 99);
}

TEST(CocoaSerializeArrays, StringsRoundTripUnchanged) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    const std::vector<std::string> in = {"", "Osaka", "日本語 𠮷", "a\tb\r\nc"};
    w.AddArrayString(in);
    ArchiveValue root = collected(w);
    std::vector<std::string> out(5, "keep");
    CocoaSerialize().RestoreArrayString(root, 1, out);
    EXPECT_EQ(out, (std::vector<std::string>{"", "Osaka", "日本語 𠮷", "a\tb\r\nc", "keep"}));
}

TEST(CocoaSerializeArrays, IndexTableKeepsAll32BitsRowByRow) {
    auto cells = std::make_unique<CocoaSerialize::DayCells>();
    for (int r = 0; r < Globals::kDayRows; ++r)
        for (int c = 0; c < Globals::kDayCols; ++c) (*cells)[r][c] = uint32_t(r * 1000 + c);
    (*cells)[0][5] = 0xFFFFFFFFu;
    (*cells)[1][0] = 0x80000000u;
    (*cells)[44][371] = 0x7FFFFFFFu;

    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddIndexTable(*cells);
    ArchiveValue element = collected(w).at(1);
    ASSERT_EQ(element.count(), 16740);
    EXPECT_EQ(element.at(5).toInteger(), 4294967295LL);  // stored non-negative
    EXPECT_EQ(element.at(372).toInteger(), 0x80000000LL);  // row 1, column 0
    EXPECT_EQ(element.at(373).toInteger(), 1001);

    ArchiveValue root = collected(w);
    auto back = std::make_unique<CocoaSerialize::DayCells>();
    CocoaSerialize().RestoreIndexTable(root, 1, *back);
    EXPECT_TRUE(*back == *cells);
}

TEST(CocoaSerializeCipher, ModesOfTheFourOperations) {
    const std::string key = Enigma::ContentKey();
    const std::string text = "-12345";
    EXPECT_EQ(CocoaSerialize::EncodeString(text, 0), text);
    EXPECT_EQ(CocoaSerialize::DecodeString(text, 0), text);
    EXPECT_EQ(CocoaSerialize::EncodeString(text, 1), Enigma::nEncode(text, key));
    EXPECT_EQ(CocoaSerialize::DecodeString(CocoaSerialize::EncodeString(text, 1), 1), text);
    EXPECT_EQ(CocoaSerialize::EncodeString(text, 2), Enigma::nEncode(text, key));
    EXPECT_EQ(CocoaSerialize::DecodeString(Enigma::Encode(text, key), 2), text);
    EXPECT_EQ(CocoaSerialize::EncodeString(text, 3), Enigma::nEncode(text, key));
    EXPECT_EQ(CocoaSerialize::DecodeString(CocoaSerialize::EncodeString(text, 3), 3), "");
    EXPECT_EQ(CocoaSerialize::DecodeString(text, -1), "");

    auto body = styledBody();
    const QByteArray plain = CocoaSerialize::EncodeNSData(body, 0);
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_EQ(plain.left(8), QByteArray("bplist00"));
    for (int mode : {1, 2, 7}) {
        const QByteArray enc = CocoaSerialize::EncodeNSData(body, mode);
        EXPECT_EQ(enc.size(), plain.size());
        EXPECT_EQ(bytesOf(enc), Enigma::nEncode(bytesOf(plain), key)) << mode;
        auto back = CocoaSerialize::DecodeNSData(enc, mode);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, *body);
    }
    auto back = CocoaSerialize::DecodeNSData(plain, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *body);
    // The wrong mode, or bytes that are no archive, give no object.
    EXPECT_FALSE(CocoaSerialize::DecodeNSData(plain, 1));
    EXPECT_FALSE(CocoaSerialize::DecodeNSData(QByteArray("not an archive"), 0));
    // No object archives nil and reads back as no object.
    EXPECT_FALSE(CocoaSerialize::DecodeNSData(CocoaSerialize::EncodeNSData(nullptr, 0), 0));
}

TEST(CocoaSerializeValues, VariantConversions) {
    EXPECT_EQ(Value(int64_t(-5)).toInt64(), -5);
    EXPECT_EQ(Value(5LL), Value(int64_t(5)));
    EXPECT_EQ(Value(uint32_t(0xFFFFFFFFu)).toInt64(), 4294967295LL);
    EXPECT_EQ(Value(true), Value(int64_t(1)));
    EXPECT_EQ(Value(2.9).toInt64(), 2);
    EXPECT_EQ(Value(-2.9).toInt64(), -2);
    EXPECT_EQ(Value(1e300).toInt64(), INT64_MAX);
    EXPECT_EQ(Value(std::string("  42abc")).toInt64(), 42);
    EXPECT_EQ(Value(std::string("-3.7e1x")).toInt64(), -37);
    EXPECT_EQ(Value(std::string("\x01\x00", 2)).toInt64(), 0);
    EXPECT_EQ(Value(std::string("abc")).toDouble(), 0.0);
    EXPECT_EQ(Value(std::string("1.5")).toDouble(), 1.5);
    EXPECT_EQ(Value(std::string(".5e")).toDouble(), 0.5);
    EXPECT_EQ(Value(std::string("1e999")).toDouble(), HUGE_VAL);
    EXPECT_EQ(Value(std::string("-1e-999")).toDouble(), 0.0);
    EXPECT_EQ(Value(std::string("12.")).toDouble(), 12.0);
    EXPECT_EQ(Value(std::string("+7e2")).toDouble(), 700.0);
    EXPECT_EQ(Value(std::string("1234567890123456789012")).toDouble(), 1234567890123456789012.0);
    EXPECT_EQ(Value(std::string("-")).toDouble(), 0.0);
    EXPECT_EQ(Value(std::string("e5")).toDouble(), 0.0);
    EXPECT_EQ(Value(2024.0).toText(), "2024");
    EXPECT_EQ(Value(int64_t(-12)).toText(), "-12");
    EXPECT_EQ(Value().toInt64(), 0);
    EXPECT_EQ(Value(styledBody()).toInt64(), 0);
    EXPECT_EQ(Value(1.0), Value(1.0));
    EXPECT_NE(Value(1.0), Value(int64_t(1)));
}

// --- Card pages -------------------------------------------------------------

TEST(CocoaSerializeCard, PagesSurviveWriteAndReadInBothCipherModes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder tmp;
        const std::string path = tmp.file("doc.qmcs");
        std::vector<Record> pages = {cardPage(0), cardPage(2)};
        pages[1][62] = std::string("extra one");
        pages[1][63] = std::string("extra 二");
        pages[1][64] = std::string("not stored");

        CocoaSerialize w;
        w.AddHeader("ver2", "pw");
        w.AddArrayInteger({1, 2});
        w.AddDictionaryCard(pages, mode);
        ASSERT_TRUE(w.SaveData(path, false, std::nullopt));

        CocoaSerialize r;
        ArchiveValue root = r.LoadData(path);
        ASSERT_FALSE(root.isNil());
        std::vector<Record> back(5);
        back[0][99] = std::string("replaced");
        r.RestoreDictionaryCard(root, 2, back, mode);
        ASSERT_EQ(back.size(), 2u);

        Record want = cardPage(0);
        want[1] = 1.0;
        want[2] = -7.0;
        want[11] = 2024.0;
        want[17] = 1.0;
        want[41] = 0.0;   // the styled bytes travel in key 44 only
        want[42] = 12.0;  // "12abc" converts to 12
        want[61] = 0.0;
        expectSameRecord(back[0], want);
        want[61] = 2.0;
        want[62] = std::string("extra one");
        want[63] = std::string("extra 二");
        expectSameRecord(back[1], want);
        EXPECT_EQ(back[0].count(99), 0u);
        ASSERT_TRUE(back[0][44].attrText());
        EXPECT_EQ(back[0][44].attrText()->runs().size(), styledBody()->runs().size());

        // What is in the file: texts readable, numbers enciphered in mode 1,
        // the body the mode-0 archive through the shift form, byte for byte.
        EXPECT_EQ(storedEntry(root, 2, 1, "43").toStdString(), "タイトル 𠮷");
        EXPECT_EQ(storedEntry(root, 2, 1, "63").toStdString(), "extra 二");
        EXPECT_TRUE(storedEntry(root, 2, 1, "64").isNil());
        const std::string n11 = storedEntry(root, 2, 0, "11").toStdString();
        EXPECT_EQ(n11, mode == 0 ? "2024" : Enigma::nEncode("2024", Enigma::ContentKey()));
        const QByteArray data44 = storedEntry(root, 2, 0, "44").toData();
        const QByteArray plain = CocoaSerialize::EncodeNSData(styledBody(), 0);
        EXPECT_EQ(bytesOf(data44), mode == 0 ? bytesOf(plain) : Enigma::nEncode(bytesOf(plain), Enigma::ContentKey()));
    }
}

// A reader of the texts alone restores each styled text as its characters:
// the same records otherwise, in either cipher mode, card pages and board
// items alike; pages that name one stored text share its characters, and
// a text that does not read is the null handle the full read leaves.
TEST(CocoaSerializeRecords, AReadOfCharactersAloneRestoresEachStyledTextAsItsCharacters) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        for (bool card : {true, false}) {
            const int64_t key = card ? 44 : 24;
            std::vector<Record> records = card ? std::vector<Record>{cardPage(0), cardPage(1), cardPage(2)}
                                               : std::vector<Record>{Record(), boardItem(), boardItem(), boardItem()};
            const size_t first = card ? 0 : 1;
            records[first + 1][key] = records[first][key];  // one text named twice
            CocoaSerialize w;
            w.AddHeader("ver2", "");
            if (card) w.AddDictionaryCard(records, mode);
            else w.AddDictionaryBoard(records, mode);
            ArchiveValue root = collected(w);
            // The third record's text spoilt: it is no archive.
            ArchiveValue element = root.at(1);
            ArchiveValue third = element.at(qsizetype(2));
            third.insert(ArchiveValue::string(QString::number(key)), ArchiveValue::data(QByteArrayLiteral("no archive")));
            ArchiveValue::Items items = element.items();
            items[2] = third;
            const ArchiveValue spoilt = ArchiveValue::array({root.at(0), ArchiveValue::mutableArray(std::move(items))});

            std::vector<Record> full(1), characters(1);
            CocoaSerialize fullReader, charactersReader;
            charactersReader.SetCharactersOnly(true);
            if (card) {
                fullReader.RestoreDictionaryCard(spoilt, 1, full, mode);
                charactersReader.RestoreDictionaryCard(spoilt, 1, characters, mode);
            } else {
                fullReader.RestoreDictionaryBoard(spoilt, 1, full, mode);
                charactersReader.RestoreDictionaryBoard(spoilt, 1, characters, mode);
            }
            ASSERT_EQ(characters.size(), full.size());
            for (size_t i = first; i < full.size(); ++i) {
                Record want = full[i];
                const Value& styled = full[i].at(key);
                if (styled.attrText()) want[key] = styled.attrText()->text().toStdString();
                expectSameRecord(characters[i], want);
            }
            EXPECT_EQ(characters[first].at(key).toText(), styledBody()->text().toStdString());
            EXPECT_EQ(characters[first].at(key).textIf(), characters[first + 1].at(key).textIf());
            EXPECT_TRUE(characters.back().at(key).isAttrText());
            EXPECT_FALSE(characters.back().at(key).attrText());
        }
    }
}

TEST(CocoaSerializeCard, ExtraTextKeysFollowKey61) {
    struct Case { Value n; std::vector<int64_t> stored; };
    const Case cases[] = {
        {Value(int64_t(2)), {61, 62, 63}},
        {Value(int64_t(0)), {61}},
        {Value(int64_t(-3)), {61}},
        {Value(std::string("1")), {61, 62}},
        {Value(int64_t(INT64_MAX)), {61, 62, 63, 64, 1000}},  // no walk over 2^63 keys
        {Value(), {61}},
    };
    for (const Case& c : cases) {
        Record page;
        page[61] = c.n;
        for (int64_t k : {62, 63, 64, 1000}) page[k] = std::string("x");
        page[-1] = int64_t(5);  // below the walk
        CocoaSerialize w;
        w.AddHeader("ver2", "");
        w.AddDictionaryCard({page}, 0);
        std::vector<int64_t> keys;
        const ArchiveValue stored = collected(w).at(1).at(0);
        for (const auto& [k, v] : stored.entries()) keys.push_back(k.toString().toLongLong());
        EXPECT_EQ(keys, c.stored) << c.n.toText();
    }
    // A page without key 61 stores keys up to 61.
    Record page;
    page[5] = int64_t(1);
    page[62] = std::string("x");
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({page}, 0);
    EXPECT_EQ(collected(w).at(1).at(0).count(), 1);
}

TEST(CocoaSerializeCard, PageCountComesFromTheElement) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({cardPage(0), cardPage(0), cardPage(0)}, 0);
    w.AddDictionaryCard({}, 0);
    ArchiveValue root = collected(w);

    std::vector<Record> five(5);
    CocoaSerialize().RestoreDictionaryCard(root, 1, five, 0);
    EXPECT_EQ(five.size(), 3u);

    std::vector<Record> untouched(2);
    untouched[1][7] = 7.0;
    CocoaSerialize().RestoreDictionaryCard(root, 2, untouched, 0);  // no pages
    CocoaSerialize().RestoreDictionaryCard(root, 9, untouched, 0);  // beyond the root
    ASSERT_EQ(untouched.size(), 2u);
    EXPECT_EQ(untouched[1][7], Value(7.0));
}

TEST(CocoaSerializeCard, GivingUpTheRootRestoresTheSameRecords) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({cardPage(1), cardPage(2), cardPage(3)}, 1);
    w.AddDictionaryBoard({Record(), cardPage(4), cardPage(5)}, 0);
    const ArchiveValue root = collected(w);

    std::vector<Record> pages, pagesTaken, items, itemsTaken;
    CocoaSerialize().RestoreDictionaryCard(root, 1, pages, 1);
    CocoaSerialize().RestoreDictionaryBoard(root, 2, items, 0);
    ArchiveValue sole = collected(w);
    CocoaSerialize().RestoreDictionaryCard(std::move(sole), 1, pagesTaken, 1);
    EXPECT_TRUE(sole.isNil());
    ArchiveValue shared = root;  // another holder keeps what it holds
    CocoaSerialize().RestoreDictionaryBoard(std::move(shared), 2, itemsTaken, 0);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pagesTaken, pages);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(itemsTaken, items);
    EXPECT_EQ(root.at(1).count(), 3);

    std::vector<Record> untouched(2);
    untouched[1][7] = 7.0;
    CocoaSerialize().RestoreDictionaryCard(ArchiveValue(root), 9, untouched, 0);  // beyond the root
    CocoaSerialize().RestoreDictionaryCard(ArchiveValue(), 1, untouched, 0);
    ASSERT_EQ(untouched.size(), 2u);
    EXPECT_EQ(untouched[1][7], Value(7.0));
}

TEST(CocoaSerializeCard, ReaderTakesKeysByTheirLeadingNumberAndSkipsWrongKinds) {
    // A page dictionary as another writer might have made it.
    ArchiveValue page = ArchiveValue::mutableDictionary({
        {ArchiveValue::fromUtf8("7"), ArchiveValue::fromUtf8("12")},
        {ArchiveValue::fromUtf8("8x"), ArchiveValue::fromUtf8("3.5 days")},
        {ArchiveValue::fromUtf8("abc"), ArchiveValue::fromUtf8("9")},          // lands in key 0
        {ArchiveValue::fromUtf8("43"), ArchiveValue::integer(5)},              // text key, not a text
        {ArchiveValue::fromUtf8("44"), ArchiveValue::fromUtf8("not data")},    // skipped
        {ArchiveValue::fromUtf8("9"), ArchiveValue::array()},                  // skipped
        {ArchiveValue::integer(10), ArchiveValue::fromUtf8("1")},              // key of the wrong kind
        {ArchiveValue::fromUtf8("70"), ArchiveValue::fromUtf8("extra")},
    });
    ArchiveValue root = ArchiveValue::mutableArray(
        {ArchiveValue::mutableArray(), ArchiveValue::mutableArray({page, ArchiveValue::fromUtf8("no page")})});
    root = CocoaSerialize::LoadBytes(bytesOf(*platform::archivedData(root)));
    std::vector<Record> pages;
    CocoaSerialize().RestoreDictionaryCard(root, 1, pages, 0);
    ASSERT_EQ(pages.size(), 2u);
    Record want;
    want[7] = 12.0;
    want[8] = 3.5;
    want[0] = 9.0;
    want[70] = std::string("extra");
    expectSameRecord(pages[0], want);
    EXPECT_TRUE(pages[1].empty());
}

// --- Board items ------------------------------------------------------------

TEST(CocoaSerializeBoard, ItemsSurviveWriteAndReadInBothCipherModes) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::vector<Record> items(4);
        items[0][1] = std::string("element 0 is never stored");
        items[1] = boardItem();
        items[2] = boardItem();
        items[2][32] = int64_t(5);  // above 31: not stored
        items[2][21] = std::string("\x00\x01", 2);
        items[2][23] = std::string("2");
        items[3][31] = std::string("only a tag");

        CocoaSerialize w;
        w.AddHeader("ver2", "");
        w.AddDictionaryBoard(items, mode);
        ArchiveValue root = collected(w);
        ASSERT_EQ(root.at(1).count(), 3);
        EXPECT_TRUE(storedEntry(root, 1, 1, "32").isNil());
        EXPECT_EQ(storedEntry(root, 1, 0, "31").toStdString(), "タグ");
        const QByteArray plain = CocoaSerialize::EncodeNSData(styledBody(), 0);
        EXPECT_EQ(bytesOf(storedEntry(root, 1, 0, "24").toData()),
                  mode == 0 ? bytesOf(plain) : Enigma::nEncode(bytesOf(plain), Enigma::ContentKey()));
        EXPECT_EQ(storedEntry(root, 1, 0, "11").toStdString() == "2024", mode == 0);

        std::vector<Record> back(1);
        back[0][5] = std::string("item 0 stays");
        CocoaSerialize().RestoreDictionaryBoard(root, 1, back, mode);
        ASSERT_EQ(back.size(), 4u);
        EXPECT_EQ(back[0][5], Value(std::string("item 0 stays")));
        Record want = boardItem();
        for (int64_t k : {1, 11, 12, 13, 14, 15}) want[k] = boardItem()[k].toDouble();
        expectSameRecord(back[1], want);
        want[21] = 0.0;
        want[23] = 2.0;
        expectSameRecord(back[2], want);
        Record tagOnly;
        tagOnly[31] = std::string("only a tag");
        expectSameRecord(back[3], tagOnly);
    }
}

// Every item of a repeating event holds its description. The items that
// hold equal texts, shared or not, store one archived data value; read back, they share its characters, each item with a handle of
// its own, and the budget counts the characters once: a long description
// on every item of a series reads back whole.
TEST(CocoaSerializeBoard, ItemsHoldingOneLongTextStoreItOnceAndShareItWhenRead) {
    constexpr size_t kItems = 2348;  // a weekly event from 1995 to 2039
    const QString characters(20000, u'説');
    const platform::AttributedText body(characters, TextStyle("Osaka", 12));
    TempFolder folder;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        std::string written[2];
        // One text, or two equal ones of their own by turns.
        const platform::AttributedText other(QString(characters.constData(), characters.size()), TextStyle("Osaka", 12));
        for (const bool twoCopies : {false, true}) {
            std::vector<Record> items(kItems + 1);
            for (size_t i = 1; i <= kItems; ++i) {
                items[i] = boardItem();
                items[i][13] = int64_t(i);
                items[i][24] = std::make_shared<platform::AttributedText>(twoCopies && i % 2 ? other : body);
            }
            ASSERT_NE(items[1].at(24).attrText()->text().constData() == items[2].at(24).attrText()->text().constData(),
                      twoCopies);
            const size_t before = testsupport::HeapBytesInUse();
            CocoaSerialize w;
            w.AddHeader("ver1", "");
            w.AddDictionaryBoard(items, mode);
            // An archived text of its own per item would hold 94 MB.
            EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(8) << 20);
            ASSERT_TRUE(w.SaveData(folder.file("series.qmbs"), false, std::nullopt));
            written[twoCopies] = *platform::readFile(platform::FolderItem(folder.file("series.qmbs")));
        }
        EXPECT_EQ(written[0], written[1]);
        EXPECT_LT(written[0].size(), size_t(300000));  // the description's 40,000 bytes once

        const size_t before = testsupport::HeapBytesInUse();
        std::vector<Record> back(1);
        {
            CocoaSerialize r;
            r.RestoreDictionaryBoard(r.LoadData(folder.file("series.qmbs")), 1, back, mode);
        }
        ASSERT_EQ(back.size(), kItems + 1);
        // Copies of their own would hold 94 MB.
        EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(8) << 20);
        for (size_t i = 1; i <= kItems; ++i) {
            ASSERT_EQ(back[i].at(13).toInt64(), int64_t(i));
            ASSERT_EQ(*back[i].at(24).attrText(), body);
        }
        const auto first = back[1].at(24).attrText(), last = back[kItems].at(24).attrText();
        EXPECT_EQ(first->text().constData(), last->text().constData());
        // A handle of its own: a change to one item's text is that item's.
        first->append(platform::AttributedText(QStringLiteral("!")));
        EXPECT_EQ(*last, body);
    }
}

// The items of an element naming one stored tag: its bytes are made once
// and shared, and count once against the budget; against the text ceiling
// they count for every item, as the document's text holds them once per
// item. Past the ceiling the items are left unread, and the reader says so.
TEST(CocoaSerializeBoard, APlainTextNamedByEveryItemIsSharedAndCountsForEachItemAgainstTheCeiling) {
    TempFolder folder;
    CocoaSerialize header;
    header.AddHeader("ver1", "");
    constexpr int kItems = 600;
    constexpr int kTagUnits = 64000;
    const ArchiveValue tag = ArchiveValue::string(QString(kTagUnits, u't'));
    ArchiveValue::Items stored;
    for (int i = 1; i <= kItems; ++i)
        stored.push_back(ArchiveValue::mutableDictionary(
            {{ArchiveValue::string(QStringLiteral("13")), ArchiveValue::string(QString::number(i))},
             {ArchiveValue::string(QStringLiteral("31")), tag}}));
    const auto bytes = platform::archivedData(
        ArchiveValue::mutableArray({collected(header).at(0), ArchiveValue::mutableArray(std::move(stored))}));
    ASSERT_TRUE(platform::writeFileAtomic(platform::FolderItem(folder.file("tags.qmbs")), bytesOf(*bytes)));
    ASSERT_LT(bytes->size(), 200000);

    struct {
        uint64_t ceiling;
        bool read;
    } cases[] = {{UINT64_MAX, true}, {uint64_t(kItems) * kTagUnits, true}, {uint64_t(kItems) * kTagUnits - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ceiling);
        const size_t before = testsupport::HeapBytesInUse();
        std::vector<Record> back(1);
        CocoaSerialize r;
        r.SetTextCeiling(c.ceiling);
        r.RestoreDictionaryBoard(r.LoadData(folder.file("tags.qmbs")), 1, back, 0);
        EXPECT_EQ(r.TextCeilingPassed(), !c.read);
        if (!c.read) {
            EXPECT_EQ(back.size(), 1u);
            continue;
        }
        ASSERT_EQ(back.size(), size_t(kItems) + 1);
        // Copies of their own would hold 38 MB.
        EXPECT_LT(testsupport::HeapBytesInUse() - before, size_t(8) << 20);
        EXPECT_EQ(back[kItems].at(13).toInt64(), kItems);
        EXPECT_EQ(back[kItems].at(31).toText(), std::string(kTagUnits, 't'));
        // The items after the first two (read before the tag was known to
        // be shared) share the bytes.
        EXPECT_EQ(back[3].at(31).textIf(), back[kItems].at(31).textIf());
        // A value of its own: the record that takes another text has it alone.
        back[3][31] = std::string("other");
        EXPECT_EQ(back[4].at(31).toText(), std::string(kTagUnits, 't'));
    }
}

// Records given up to the writer (the converter's save) are let go as they
// are written: the archive is the same byte for byte as the one written
// from records that are kept, whichever texts the records share, and
// records whose texts repeat after the first holder is gone are not taken
// for one another.
TEST(CocoaSerializeRecords, RecordsLetGoAsTheyAreWrittenMakeTheSameArchive) {
    const auto body = [](const char* text, bool bold = false) {
        return std::make_shared<platform::AttributedText>(QString::fromUtf8(text), TextStyle("Osaka", 12, bold));
    };
    const AttributedString::Handle shared = styledBody();
    // Handles of their own on one buffer of characters.
    const platform::AttributedText onBuffer(QString::fromUtf8("同じ文字の列"), TextStyle("Osaka", 12));
    struct Case {
        const char* name;
        // The attributed text and the title of record i of 150 (enough for
        // a text held alone to be let go before an equal one comes again).
        std::function<Value(size_t)> text;
        std::function<std::string(size_t)> title;
    };
    const Case cases[] = {
        {"texts of their own", [&](size_t i) { return Value(body(("本文" + std::to_string(i)).c_str())); },
         [](size_t i) { return "題" + std::to_string(i); }},
        {"one handle named by every third record",
         [&](size_t i) { return i % 3 ? Value(body("間")) : Value(shared); }, [](size_t) { return std::string("題"); }},
        {"equal texts of their own, met again once the first is gone",
         [&](size_t i) { return Value(body(i % 100 == 0 ? "繰り返す説明" : i % 5 == 0 ? "近い繰り返し" : "other")); },
         [](size_t i) { return i % 2 ? std::string("同じ題") : std::string(); }},
        {"handles of their own on one buffer",
         [&](size_t) { return Value(std::make_shared<platform::AttributedText>(onBuffer)); },
         [](size_t) { return std::string("題"); }},
        {"the same characters in other runs", [&](size_t i) { return Value(body("同じ文字", i % 2 == 1)); },
         [](size_t) { return std::string("題"); }},
        {"empty and missing texts",
         [&](size_t i) { return i % 3 == 0 ? Value() : i % 3 == 1 ? Value(body("")) : Value(AttributedString::Handle()); },
         [](size_t) { return std::string(); }},
    };
    for (const Case& c : cases) {
        for (const bool card : {true, false}) {
            for (const int mode : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + (card ? " card " : " board ") + std::to_string(mode));
                std::vector<Record> records(card ? 150 : 151);
                for (size_t i = card ? 0 : 1; i < records.size(); ++i) {
                    records[i] = card ? cardPage(int64_t(i % 2)) : boardItem();
                    records[i][card ? 44 : 24] = c.text(i);
                    records[i][card ? 43 : 31] = c.title(i);
                }
                const auto archive = [&](auto&& given) {
                    CocoaSerialize w;
                    w.AddHeader(card ? "ver2" : "ver1", "");
                    if (card) w.AddDictionaryCard(std::forward<decltype(given)>(given), mode);
                    else w.AddDictionaryBoard(std::forward<decltype(given)>(given), mode);
                    return bytesOf(*w.ArchiveData());
                };
                const std::vector<Record> kept = records;
                const std::string keeping = archive(kept);
                EXPECT_EQ(archive(std::move(records)), keeping);
                EXPECT_TRUE(records.empty());
                // What was written reads back as the records given.
                std::vector<Record> back(card ? 0 : 1);
                if (card) CocoaSerialize().RestoreDictionaryCard(CocoaSerialize::LoadBytes(keeping), 1, back, mode);
                else CocoaSerialize().RestoreDictionaryBoard(CocoaSerialize::LoadBytes(keeping), 1, back, mode);
                ASSERT_EQ(back.size(), kept.size());
                for (size_t i = card ? 0 : 1; i < kept.size(); ++i) {
                    const AttributedString::Handle want = kept[i].at(card ? 44 : 24).attrText();
                    const AttributedString::Handle got = back[i].at(card ? 44 : 24).attrText();
                    // A missing text is archived as nil and reads back as none.
                    if (!want) EXPECT_FALSE(got) << "record " << i;
                    else if (got) EXPECT_EQ(*got, *want) << "record " << i;
                    else ADD_FAILURE() << "record " << i << " lost its text";
                }
            }
        }
    }
}

// The pages' memory goes as the archive takes their place: the writer
// ends up holding the archive, not the archive and the pages.
TEST(CocoaSerializeRecords, PagesLetGoAsTheyAreWrittenGiveTheirMemoryBack) {
    constexpr size_t kPages = 400;
    std::vector<Record> pages(kPages);
    for (size_t i = 0; i < kPages; ++i) {
        pages[i] = cardPage(0);
        // 10 KB of characters of its own per page: 4 MB in all.
        pages[i][44] = std::make_shared<platform::AttributedText>(QString(5000, QChar(u'\u4E00' + int(i))),
                                                                  TextStyle("Osaka", 12));
    }
    const size_t before = testsupport::HeapBytesInUse();
    size_t most = 0;
    CocoaSerialize w;
    // Polled at each page written.
    w.SetStopPoll([&] {
        most = std::max(most, testsupport::HeapBytesInUse());
        return false;
    });
    w.AddHeader("ver2", "");
    w.AddDictionaryCard(std::move(pages), 0);
    // The archive holds the 4 MB again; the pages or their texts held
    // beside it would add up to 4 MB more (the texts of the last few pages
    // are kept a while, for equal texts of the next ones).
    EXPECT_LT(most, before + (size_t(1) << 20));
}

TEST(CocoaSerializeBoard, NoItems) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryBoard({Record()}, 0);
    w.AddDictionaryBoard({}, 0);
    EXPECT_EQ(collected(w).at(1).count(), 0);
    EXPECT_EQ(collected(w).at(2).count(), 0);
    ArchiveValue root = collected(w);
    std::vector<Record> items(3);
    items[2][1] = 1.0;
    CocoaSerialize().RestoreDictionaryBoard(root, 1, items, 0);
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2][1], Value(1.0));
}

// --- The file ----------------------------------------------------------------

TEST(CocoaSerializeFile, SaveReportsFailureAndKeepsTheOldFile) {
    TempFolder tmp;
    const std::string path = tmp.file("doc.qmbs");
    testsupport::writeTestFile(platform::FolderItem(path), "old contents");
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    platform::setWriteFailureHook([&](const std::filesystem::path& p) {
        return p.parent_path() == std::filesystem::path(tmp.dir.path().toStdString());
    });
    EXPECT_FALSE(w.SaveData(path, true, std::nullopt));
    platform::setWriteFailureHook(nullptr);
    EXPECT_EQ(platform::readFile(platform::FolderItem(path)).value_or(""), "old contents");
    EXPECT_FALSE(w.SaveData("", false, std::nullopt));
    EXPECT_FALSE(w.SaveData(tmp.file("no such folder/doc.qmbs"), false, std::nullopt));

    ASSERT_TRUE(w.SaveData(path, true, QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8))));
    EXPECT_EQ(platform::readFile(platform::FolderItem(path)).value_or("").substr(0, 8), "bplist00");
}

TEST(CocoaSerializeFile, SaveKeepsTheFilesTypeAndCreator) {
    TempFolder tmp;
    const std::string path = tmp.file("doc.qmcs");
    testsupport::writeTestFile(platform::FolderItem(path), "old");
    if (!platform::FolderItem(path).setMacTypeAndCreator("Crd4", "vTz8"))
        GTEST_SKIP() << "no user extended attributes on this file system";
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    ASSERT_TRUE(w.SaveData(path, false, std::nullopt));
    EXPECT_EQ(platform::FolderItem(path).macType(), "Crd4");
    EXPECT_EQ(platform::FolderItem(path).macCreator(), "vTz8");
}

TEST(CocoaSerializeFile, DatesAreWallClockTimeInTheSystemZone) {
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    ArchiveValue d = CocoaSerialize::ConvDateToNSDate(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8, 999)));
    ASSERT_EQ(d.kind(), ArchiveValue::Kind::Date);
    // 2024-03-04 21:07:08 UTC
    EXPECT_DOUBLE_EQ(d.toDate(), 1709586428.0 - 978307200.0);
    // The fields count, not the time zone the value was made in.
    ArchiveValue u = CocoaSerialize::ConvDateToNSDate(QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC));
    EXPECT_DOUBLE_EQ(u.toDate(), d.toDate());
    EXPECT_TRUE(CocoaSerialize::ConvDateToNSDate(QDateTime()).isNil());
    qunsetenv("TZ");
    tzset();
}

TEST(CocoaSerializeFile, ANilRootReadsAsEmpty) {
    TempFolder tmp;
    CocoaSerialize r;
    ArchiveValue root = r.LoadData(tmp.file("missing.qmcs"));
    EXPECT_TRUE(root.isNil());
    EXPECT_TRUE(r.LoadData("").isNil());
    EXPECT_TRUE(r.LoadData(tmp.dir.path().toStdString()).isNil());  // a folder

    std::string name = "x", pw = "y";
    r.RestoreHeader(root, 0, name, pw);
    EXPECT_EQ(name, "");
    EXPECT_EQ(pw, "");
    std::vector<int64_t> ints(4, 7);
    EXPECT_EQ(r.RestoreArrayInteger(root, 1, ints), std::vector<int64_t>(4, 0));
    std::vector<std::string> strs(3, "s");
    EXPECT_EQ(r.RestoreArrayString(root, 2, strs), std::vector<std::string>(3, ""));
    auto cells = std::make_unique<CocoaSerialize::DayCells>();
    (*cells)[3][4] = 9;
    r.RestoreIndexTable(root, 3, *cells);
    EXPECT_EQ((*cells)[3][4], 0u);
    std::vector<Record> pages(2);
    pages[1][1] = 1.0;
    r.RestoreDictionaryCard(root, 4, pages, 0);
    r.RestoreDictionaryBoard(root, 4, pages, 0);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1][1], Value(1.0));
}

TEST(CocoaSerializeFile, ArchivesThatAreNoArrayOrHoldWrongKindsReadSafely) {
    // Root of another kind: a nil root.
    for (const ArchiveValue& notArray :
         {ArchiveValue::fromUtf8("text"), ArchiveValue::mutableDictionary(), ArchiveValue::integer(3)}) {
        EXPECT_TRUE(CocoaSerialize::LoadBytes(bytesOf(*platform::archivedData(notArray))).isNil());
    }
    // Elements of the wrong kind leave the caller's values.
    ArchiveValue root = ArchiveValue::mutableArray({
        ArchiveValue::fromUtf8("not a header"),
        ArchiveValue::mutableArray({ArchiveValue::fromUtf8("5"), ArchiveValue::integer(6), ArchiveValue::null(),
                                    ArchiveValue::boolean(true), ArchiveValue::real(-2.75)}),
        ArchiveValue::mutableDictionary(),
    });
    root = CocoaSerialize::LoadBytes(bytesOf(*platform::archivedData(root)));
    ASSERT_FALSE(root.isNil());
    CocoaSerialize r;
    std::string name = "x", pw = "y";
    r.RestoreHeader(root, 0, name, pw);
    EXPECT_EQ(name, "");
    std::vector<int64_t> ints(6, 7);
    r.RestoreArrayInteger(root, 1, ints);
    EXPECT_EQ(ints, (std::vector<int64_t>{7, 6, 7, 1, -2, 7}));
    std::vector<std::string> strs(2, "s");
    r.RestoreArrayString(root, 1, strs);
    EXPECT_EQ(strs, (std::vector<std::string>{"5", "s"}));
    // A stored table shorter than 16,740 entries fills only its cells.
    auto cells = std::make_unique<CocoaSerialize::DayCells>();
    for (auto& row : *cells) row.fill(5);
    r.RestoreIndexTable(root, 1, *cells);
    EXPECT_EQ((*cells)[0][0], 5u);  // a text: skipped
    EXPECT_EQ((*cells)[0][1], 6u);
    EXPECT_EQ((*cells)[0][3], 1u);
    EXPECT_EQ((*cells)[0][4], 0xFFFFFFFEu);  // -2.75 through intValue
    EXPECT_EQ((*cells)[0][5], 5u);
    EXPECT_EQ((*cells)[44][371], 5u);
    std::vector<int64_t> fromDict(2, 7);
    r.RestoreArrayInteger(root, 2, fromDict);
    r.RestoreArrayInteger(root, -1, fromDict);
    EXPECT_EQ(fromDict, (std::vector<int64_t>{7, 7}));
}

// --- Damaged and hostile input -----------------------------------------------

namespace {

std::string smallDocument(int mode) {
    CocoaSerialize w;
    w.AddHeader("ver2", "pass");
    w.AddArrayInteger({1, -2, 3});
    w.AddArrayString({"a", "日本"});
    w.AddDictionaryCard({cardPage(1)}, mode);
    std::vector<Record> items(2);
    items[1] = boardItem();
    w.AddDictionaryBoard(items, mode);
    return bytesOf(*w.ArchiveData());
}

// Runs every restoring operation over a root; none may crash.
void readEverything(const ArchiveValue& root, int mode) {
    CocoaSerialize r;
    std::string name, pw;
    std::vector<int64_t> ints(3);
    std::vector<std::string> strs(2);
    auto cells = std::make_unique<CocoaSerialize::DayCells>();
    for (int index = 0; index < 6; ++index) {
        r.RestoreHeader(root, index, name, pw);
        r.RestoreArrayInteger(root, index, ints);
        r.RestoreArrayString(root, index, strs);
        r.RestoreIndexTable(root, index, *cells);
        std::vector<Record> pages, items(1);
        r.RestoreDictionaryCard(root, index, pages, mode);
        r.RestoreDictionaryBoard(root, index, items, mode);
        for (const Record& rec : pages)
            for (const auto& [k, v] : rec) (void)AttributedString::gAttrStringText(v.attrText());
    }
}

platform::PlistValue uid(uint64_t n) { return platform::PlistValue::uid(n); }
platform::PlistValue str(const char* s) { return platform::PlistValue::string(QString::fromUtf8(s)); }

platform::PlistValue arrayClass() {
    return platform::PlistValue::dictionary(
        {{"$classname", str("NSMutableArray")},
         {"$classes", platform::PlistValue::array({str("NSMutableArray"), str("NSArray"), str("NSObject")})}});
}

std::string keyedArchive(platform::PlistValue::Array objects) {
    platform::PlistValue top = platform::PlistValue::dictionary({{"root", uid(1)}});
    platform::PlistValue plist = platform::PlistValue::dictionary({
        {"$archiver", str("NSKeyedArchiver")},
        {"$version", platform::PlistValue::integer(100000)},
        {"$top", top},
        {"$objects", platform::PlistValue::array(std::move(objects))},
    });
    return bytesOf(*platform::writeBinaryPlist(plist));
}

} // namespace

// Every element of the page or item array may name one shared dictionary;
// restored, each would become a record of its own. Such archives are
// refused before any record is made; a few shared references and many
// distinct pages are still read.
TEST(CocoaSerializeDamaged, ArchivesThatWouldDecodeToManyTimesTheirSizeReadAsNothing) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({cardPage(1)}, 0);
    std::vector<Record> items(2);
    items[1] = boardItem();
    w.AddDictionaryBoard(items, 0);
    const ArchiveValue page = collected(w).at(1).at(0), item = collected(w).at(2).at(0);
    auto document = [&](ArchiveValue::Items pages, ArchiveValue::Items boardItems) {
        return bytesOf(*platform::archivedData(ArchiveValue::mutableArray(
            {collected(w).at(0), ArchiveValue::mutableArray(std::move(pages)), ArchiveValue::mutableArray(std::move(boardItems))})));
    };
    ArchiveValue::Items distinct;
    for (int i = 0; i < 2000; ++i) {
        CocoaSerialize one;
        one.AddHeader("ver2", "");
        one.AddDictionaryCard({cardPage(i)}, 0);
        distinct.push_back(collected(one).at(1).at(0));
    }
    struct {
        const char* what;
        std::string bytes;
        size_t pages, items;  // what is read; 0 and 0 for a refused archive
    } cases[] = {
        {"pages naming one page 20,000 times", document(ArchiveValue::Items(20000, page), {item}), 0, 0},
        {"items naming one item 20,000 times", document({page}, ArchiveValue::Items(20000, item)), 0, 0},
        {"three pages and items naming one each", document(ArchiveValue::Items(3, page), ArchiveValue::Items(3, item)), 3, 3},
        {"2,000 distinct pages", document(distinct, {item}), 2000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ArchiveValue root = CocoaSerialize::LoadBytes(c.bytes);
        EXPECT_EQ(root.isNil(), c.pages == 0);
        std::vector<Record> pages, boardItems(1);
        CocoaSerialize r;
        r.RestoreDictionaryCard(root, 1, pages, 0);
        r.RestoreDictionaryBoard(root, 2, boardItems, 0);
        EXPECT_EQ(pages.size(), c.pages);
        EXPECT_EQ(boardItems.size(), c.items + 1);
        if (c.pages == 3) EXPECT_EQ(pages[2].at(43).toText(), "タイトル 𠮷");
    }
}

// Pages may share one stored body whose every character is a run of its
// own: each page decodes it again. A file read through LoadData restores
// records worth at most a fixed multiple of its bytes; beyond, the pages
// are left unread.
TEST(CocoaSerializeDamaged, RestoredPagesStayWithinAMultipleOfTheFileSize) {
    auto body = std::make_shared<platform::AttributedText>();
    for (int i = 0; i < 1000; ++i)
        body->append(platform::AttributedText(QStringLiteral("x"), TextStyle("Osaka", 12, i % 2 == 1)));
    ASSERT_EQ(body->runs().size(), 1000u);
    TempFolder folder;
    for (const size_t count : {size_t(3), size_t(60)}) {
        SCOPED_TRACE(count);
        std::vector<Record> stored(count);
        for (size_t i = 0; i < count; ++i) {
            stored[i][44] = body;  // one stored body: the archive holds it once
            stored[i][61] = int64_t(i);
        }
        CocoaSerialize w;
        w.AddHeader("ver2", "");
        w.AddDictionaryCard(stored, 0);
        ASSERT_TRUE(w.SaveData(folder.file("shared.qmcs"), false, std::nullopt));
        CocoaSerialize r;
        const ArchiveValue root = r.LoadData(folder.file("shared.qmcs"));
        ASSERT_FALSE(root.isNil());
        std::vector<Record> pages;
        r.RestoreDictionaryCard(root, 1, pages, 0);
        EXPECT_EQ(pages.size(), count == 3 ? 3u : 0u);
    }
}

// Bytes that no object names lend a file's pages nothing: the budgets
// follow what the reading reaches. Pages beyond the budget of their file
// stay unread however much is added beside them, and pages within it read
// as they do without it.
TEST(CocoaSerializeDamaged, BytesNothingNamesLendThePagesNoBudget) {
    auto body = std::make_shared<platform::AttributedText>();
    for (int i = 0; i < 1000; ++i)
        body->append(platform::AttributedText(QStringLiteral("x"), TextStyle("Osaka", 12, i % 2 == 1)));
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({cardPage(1)}, 0);
    const ArchiveValue header = collected(w).at(0), page = collected(w).at(1).at(0);
    ArchiveValue large = page;
    for (int k = 100; k < 400; ++k) large.insert(ArchiveValue::integer(k), ArchiveValue::string(QStringLiteral("x")));
    auto pagesNaming = [&](size_t count) {
        std::vector<Record> stored(count);
        for (size_t i = 0; i < count; ++i) {
            stored[i][44] = body;  // one stored body of 1,000 runs
            stored[i][61] = int64_t(i);
        }
        CocoaSerialize pages;
        pages.AddHeader("ver2", "");
        pages.AddDictionaryCard(stored, 0);
        return bytesOf(*pages.ArchiveData());
    };
    struct {
        const char* what;
        std::string archive;
        size_t pages;  // read; 0 when left unread
    } cases[] = {
        {"3 pages naming one body of 1,000 runs", pagesNaming(3), 3},
        {"60 pages naming it", pagesNaming(60), 0},
        {"one page of 300 more entries named 5,000 times",
         bytesOf(*platform::archivedData(
             ArchiveValue::mutableArray({header, ArchiveValue::mutableArray(ArchiveValue::Items(5000, large))}))),
         0},
    };
    TempFolder folder;
    const std::string path = folder.file("padded.qmcs");
    for (const auto& c : cases) {
        for (const qsizetype padding : {qsizetype(0), qsizetype(32) << 20}) {
            SCOPED_TRACE(std::string(c.what) + (padding ? ", padded" : ""));
            const std::string bytes =
                padding ? bytesOf(testsupport::WithUnnamedPadding(QByteArray::fromStdString(c.archive), padding)) : c.archive;
            ASSERT_GT(bytes.size(), size_t(padding));
            testsupport::writeTestFile(platform::FolderItem(path), bytes);
            CocoaSerialize r;
            const ArchiveValue root = r.LoadData(path);
            ASSERT_TRUE(root.isLazyArray());
            std::vector<Record> pages;
            r.RestoreDictionaryCard(root, 1, pages, 0);
            EXPECT_EQ(pages.size(), c.pages);
            EXPECT_LT(platform::lazyDecodingWork(root).reachedBytes, c.archive.size());
        }
    }
}

// A file read page by page whose pages all name one large list: the list
// is decoded once for all and the pages read whole. Pages whose decoding
// would take more work than the file's size allows (one large page named
// over and over) are left unread, as pages worth too much are.
TEST(CocoaSerializeDamaged, PagesSharingOneListReadAndPagesOutgrowingTheFileAreLeftUnread) {
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddDictionaryCard({cardPage(1)}, 0);
    const ArchiveValue header = collected(w).at(0), page = collected(w).at(1).at(0);
    ArchiveValue::Items numbers;
    for (int i = 0; i < CocoaSerialize::kIndexTableCount; ++i) numbers.push_back(ArchiveValue::integer(i));
    const ArchiveValue list = ArchiveValue::mutableArray(std::move(numbers));
    ArchiveValue::Items sharing;
    for (int i = 0; i < 3000; ++i) {
        ArchiveValue p = page;
        p.insert(ArchiveValue::string(QStringLiteral("61")), ArchiveValue::string(QString::number(i)));
        p.insert(ArchiveValue::string(QStringLiteral("99999")), list);
        sharing.push_back(std::move(p));
    }
    ArchiveValue large = page;
    // Keys that are no texts: the reader skips them, but decodes them first.
    for (int k = 100; k < 400; ++k) large.insert(ArchiveValue::integer(k), ArchiveValue::string(QStringLiteral("x")));
    struct {
        const char* what;
        ArchiveValue::Items pages;
        bool read;
    } cases[] = {
        {"3,000 pages naming one list of 16,740 numbers", sharing, true},
        {"one page of 300 more entries named 5,000 times", ArchiveValue::Items(5000, large), false},
    };
    TempFolder folder;
    const std::string path = folder.file("shared.qmcs");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeTestFile(platform::FolderItem(path),
                                   bytesOf(*platform::archivedData(ArchiveValue::mutableArray({header, ArchiveValue::mutableArray(c.pages)}))));
        CocoaSerialize r;
        const ArchiveValue root = r.LoadData(path);
        ASSERT_TRUE(root.isLazyArray());
        const Record sentinel{{999, "kept"}};
        std::vector<Record> pages{sentinel};
        r.RestoreDictionaryCard(root, 1, pages, 0);
        const platform::LazyDecodingWork work = platform::lazyDecodingWork(root);
        EXPECT_EQ(work.exhausted, !c.read);
        if (!c.read) {
            EXPECT_EQ(pages, std::vector<Record>{sentinel});
            continue;
        }
        ASSERT_EQ(pages.size(), 3000u);
        EXPECT_EQ(pages[2999].at(61).toInt64(), 2999);
        EXPECT_EQ(pages[2999].at(43).toText(), "タイトル 𠮷");
        EXPECT_EQ(pages[0].count(99999), 0u);
        // Each page decoding the list again would take 100 million units.
        EXPECT_LT(work.done, uint64_t(1000000));
    }
}

TEST(CocoaSerializeDamaged, TruncatedFilesReadAsNothing) {
    for (int mode : {0, 1}) {
        const std::string doc = smallDocument(mode);
        ASSERT_FALSE(CocoaSerialize::LoadBytes(doc).isNil());
        for (size_t n = 0; n < doc.size(); ++n) {
            ArchiveValue root = CocoaSerialize::LoadBytes(std::string_view(doc).substr(0, n));
            EXPECT_TRUE(root.isNil()) << n;
            readEverything(root, mode);
        }
    }
    TempFolder tmp;
    const std::string path = tmp.file("cut.qmcs");
    testsupport::writeTestFile(platform::FolderItem(path), smallDocument(0).substr(0, 100));
    EXPECT_TRUE(CocoaSerialize().LoadData(path).isNil());
}

TEST(CocoaSerializeDamaged, RandomBytesAndFlippedBytesNeverCrash) {
    std::mt19937 rng(20240305);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 300; ++i) {
        std::string junk(size_t(rng() % 600), '\0');
        for (char& c : junk) c = char(byte(rng));
        if (i % 2) junk.replace(0, std::min<size_t>(8, junk.size()), "bplist00");
        EXPECT_TRUE(CocoaSerialize::LoadBytes(junk).isNil());
    }
    // Damage inside a well-formed document: whatever still reads, reads safely.
    for (int mode : {0, 1}) {
        const std::string doc = smallDocument(mode);
        for (int i = 0; i < 1500; ++i) {
            std::string bad = doc;
            const int flips = 1 + int(rng() % 4);
            for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = char(byte(rng));
            readEverything(CocoaSerialize::LoadBytes(bad), mode);
        }
    }
    // A nested archive damaged the same way gives no attributed text or a
    // well-formed one.
    const std::string nested = bytesOf(CocoaSerialize::EncodeNSData(styledBody(), 0));
    for (int i = 0; i < 1500; ++i) {
        std::string bad = nested;
        bad[rng() % bad.size()] = char(byte(rng));
        auto h = CocoaSerialize::DecodeNSData(QByteArray(bad.data(), qsizetype(bad.size())), 0);
        if (h) EXPECT_LE(h->runs().size(), size_t(h->length()));
    }
}

// Files are read a page at a time. Damage that the whole archive shows
// when decoded at once may then lie in one page only: the pages keep their
// places and the intact ones read as they were written, and whatever reads
// at once reads alike.
TEST(CocoaSerializeDamaged, AFileReadPageByPageRestoresTheIntactPages) {
    std::vector<Record> stored;
    for (int64_t n = 1; n <= 4; ++n) stored.push_back(cardPage(n));
    CocoaSerialize w;
    w.AddHeader("ver2", "pass");
    w.AddArrayInteger({1, 2});
    w.AddDictionaryCard(stored, 1);
    const std::string doc = bytesOf(*w.ArchiveData());
    TempFolder folder;
    const std::string path = folder.file("doc.qmcs");
    const Record sentinel{{999, "kept"}};
    auto readLazily = [&](const std::string& bytes) {
        testsupport::writeTestFile(platform::FolderItem(path), bytes);
        CocoaSerialize lazy;
        ArchiveValue root = lazy.LoadData(path);
        std::string name, pw;
        lazy.RestoreHeader(root, 0, name, pw);
        std::vector<Record> pages{sentinel};
        lazy.RestoreDictionaryCard(std::move(root), 2, pages, 1);
        return pages;
    };
    const std::vector<Record> intact = readLazily(doc);
    ASSERT_EQ(intact.size(), stored.size());
    std::mt19937 rng(5);
    int rescued = 0, whole = 0;
    for (int round = 0; round < 600; ++round) {
        std::string bad = doc;
        if (round > 0) bad[rng() % bad.size()] = char(rng() & 0xFF);
        const std::vector<Record> pages = readLazily(bad);
        ASSERT_TRUE(pages == std::vector<Record>{sentinel} || pages.size() == stored.size()) << round;

        const ArchiveValue atOnce = CocoaSerialize::LoadBytes(bad);
        if (atOnce.isNil()) {
            // Refused as a whole, some pages may still read untouched.
            bool someIntact = false;
            for (size_t i = 0; i < pages.size() && pages.size() == intact.size(); ++i)
                someIntact = someIntact || pages[i] == intact[i];
            rescued += someIntact ? 1 : 0;
            continue;
        }
        ++whole;
        std::vector<Record> expected{sentinel};
        CocoaSerialize().RestoreDictionaryCard(atOnce, 2, expected, 1);
        ASSERT_EQ(pages.size(), expected.size()) << round;
        for (size_t i = 0; i < pages.size(); ++i) expectSameRecord(pages[i], expected[i]);
    }
    EXPECT_GT(whole, 100);
    EXPECT_GT(rescued, 10);
}

TEST(CocoaSerializeDamaged, CyclesAndDeepNestingReadAsNothing) {
    using platform::PlistValue;
    // The root array holds itself.
    std::string selfRef = keyedArchive({str("$null"),
                                        PlistValue::dictionary({{"NS.objects", PlistValue::array({uid(1)})},
                                                                {"$class", uid(2)}}),
                                        arrayClass()});
    EXPECT_TRUE(CocoaSerialize::LoadBytes(selfRef).isNil());

    // A page element that reaches back to the root.
    std::string loop = keyedArchive({
        str("$null"),
        PlistValue::dictionary({{"NS.objects", PlistValue::array({uid(3)})}, {"$class", uid(2)}}),
        arrayClass(),
        PlistValue::dictionary({{"NS.objects", PlistValue::array({uid(1)})}, {"$class", uid(2)}}),
    });
    EXPECT_TRUE(CocoaSerialize::LoadBytes(loop).isNil());

    // A chain of arrays, objects 1 to depth each holding the next, then
    // the class: a short one reads, one far deeper than any document not.
    auto chainOf = [](int depth) {
        PlistValue::Array chain = {str("$null")};
        for (int i = 0; i < depth; ++i) {
            PlistValue::Array inner;
            if (i + 1 < depth) inner.push_back(uid(uint64_t(i + 2)));
            chain.push_back(PlistValue::dictionary({{"NS.objects", PlistValue::array(std::move(inner))},
                                                    {"$class", uid(uint64_t(depth + 1))}}));
        }
        chain.push_back(arrayClass());
        return keyedArchive(std::move(chain));
    };
    EXPECT_FALSE(CocoaSerialize::LoadBytes(chainOf(100)).isNil());
    EXPECT_TRUE(CocoaSerialize::LoadBytes(chainOf(5000)).isNil());

    // UIDs beyond the object table and classes of the wrong kind.
    EXPECT_TRUE(CocoaSerialize::LoadBytes(keyedArchive({str("$null"),
                    PlistValue::dictionary({{"NS.objects", PlistValue::array({uid(77)})}, {"$class", uid(2)}}),
                    arrayClass()})).isNil());
    EXPECT_TRUE(CocoaSerialize::LoadBytes(keyedArchive({str("$null"),
                    PlistValue::dictionary({{"NS.objects", PlistValue::array({})}, {"$class", uid(0)}})})).isNil());
}

// --- Independent readers and writers ------------------------------------------

namespace {

// Reads a keyed archive (binary or XML) with Python's plistlib and prints a
// JSON summary: the archive's frame, the root array and its elements, and
// for every data value of a page the frame of the nested archive in it.
const char* kSummaryScript = R"PY(
import json, plistlib, sys
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
objs = d['$objects']
def uid(u):
    # XML keeps a UID as the dictionary {CF$UID: n}.
    if isinstance(u, dict) and list(u) == ['CF$UID']:
        return u['CF$UID']
    assert isinstance(u, plistlib.UID), u
    return u.data
def obj(u):
    return objs[uid(u)]
def cls(o):
    return obj(o['$class'])['$classname']
def classes(o):
    return obj(o['$class'])['$classes']
def nested(b):
    try:
        n = plistlib.loads(b)
    except Exception:
        return {'data': len(b)}
    no = n['$objects']
    r = no[n['$top']['root'].data]
    s = no[r['NSString'].data]
    if isinstance(s, dict):
        s = s['NS.string']
    return {'data': len(b), 'archiver': n['$archiver'], 'version': n['$version'],
            'rootClass': no[r['$class'].data]['$classname'], 'text': s,
            'runInfo': 'NSAttributeInfo' in r}
root = obj(d['$top']['root'])
out = {'archiver': d['$archiver'], 'version': d['$version'], 'top': sorted(d['$top']),
       'null': objs[0], 'rootClass': cls(root), 'rootClasses': classes(root)}
els = [obj(u) for u in root['NS.objects']]
out['count'] = len(els)
out['header'] = [cls(els[0])] + [obj(u) for u in els[0]['NS.objects']]
out['ints'] = [obj(u) for u in els[1]['NS.objects']]
out['strings'] = [obj(u) for u in els[2]['NS.objects']]
out['pagesClass'] = cls(els[3])
pages = []
for p in (obj(u) for u in els[3]['NS.objects']):
    entry = {'$class': cls(p)}
    for k, v in zip(p['NS.keys'], p['NS.objects']):
        v = obj(v)
        entry[obj(k)] = nested(v) if isinstance(v, bytes) else v
    pages.append(entry)
out['pages'] = pages
sys.stdout.write(json.dumps(out, ensure_ascii=True))
)PY";

// Writes a document of a header, integers, strings and card pages in
// keyed-archive form with Python's plistlib, the body of page 0 a nested
// NSAttributedString archive of two runs.
const char* kWriterScript = R"PY(
import plistlib, sys
U = plistlib.UID
def cls(name, chain):
    return {'$classname': name, '$classes': chain}
body = plistlib.dumps({
    '$archiver': 'NSKeyedArchiver', '$version': 100000, '$top': {'root': U(1)},
    '$objects': [
        '$null',
        {'$class': U(9), 'NSString': U(2), 'NSAttributes': U(3), 'NSAttributeInfo': U(8)},
        'ab\U00020BB7',
        {'$class': U(7), 'NS.objects': [U(4), U(5)]},
        {'$class': U(6), 'NS.keys': [], 'NS.objects': []},
        {'$class': U(6), 'NS.keys': [U(10)], 'NS.objects': [U(11)]},
        cls('NSDictionary', ['NSDictionary', 'NSObject']),
        cls('NSArray', ['NSArray', 'NSObject']),
        b'\x01\x00\x03\x01',
        cls('NSAttributedString', ['NSAttributedString', 'NSObject']),
        'NSUnderline',
        1,
    ]}, fmt=plistlib.FMT_BINARY)
A = cls('NSMutableArray', ['NSMutableArray', 'NSArray', 'NSObject'])
D = cls('NSMutableDictionary', ['NSMutableDictionary', 'NSDictionary', 'NSObject'])
objs = ['$null',
        {'$class': U(2), 'NS.objects': [U(3), U(7), U(11), U(15)]},  # 1 root
        A,                                                          # 2
        {'$class': U(2), 'NS.objects': [U(4), U(5)]},               # 3 header
        'ver2', '',                                                 # 4, 5
        'unused',                                                   # 6
        {'$class': U(2), 'NS.objects': [U(8), U(9), U(10)]},        # 7 integers
        5, -6, 4294967295,                                          # 8, 9, 10
        {'$class': U(2), 'NS.objects': [U(12), U(13), U(14)]},      # 11 strings
        'Osaka', '日本語', '',                                       # 12, 13, 14
        {'$class': U(2), 'NS.objects': [U(16)]},                    # 15 pages
        {'$class': U(17), 'NS.keys': [U(18), U(19), U(20), U(21)],
         'NS.objects': [U(22), U(23), U(24), U(25)]},               # 16 page 0
        D,                                                          # 17
        '1', '43', '44', '61',                                      # 18..21
        '1', 'タイトル', body, '0',                                  # 22..25
       ]
with open(sys.argv[1], 'wb') as f:
    plistlib.dump({'$archiver': 'NSKeyedArchiver', '$version': 100000,
                   '$top': {'root': U(1)}, '$objects': objs}, f, fmt=plistlib.FMT_BINARY)
)PY";

// The system's Python (Debian's python3 package) when it is there.
std::string python() {
    return platform::FolderItem("/usr/bin/python3").exists() ? "/usr/bin/python3" : "python3";
}

QJsonObject summaryOf(const std::string& path) {
    platform::ProcessResult r = platform::runProcess(python(), {"-c", kSummaryScript, path}, 60000);
    EXPECT_TRUE(r.ok()) << r.stdErr;
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.stdOut), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << r.stdOut;
    return doc.object();
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// Checks a summary against the document written by writeCrossCheckDocument.
void expectCrossCheckSummary(const QJsonObject& s, int mode) {
    EXPECT_EQ(s["archiver"].toString(), "NSKeyedArchiver");
    EXPECT_EQ(s["version"].toInt(), 100000);
    EXPECT_EQ(s["top"].toArray(), QJsonArray({"root"}));
    EXPECT_EQ(s["null"].toString(), "$null");
    EXPECT_EQ(s["rootClass"].toString(), "NSMutableArray");
    EXPECT_EQ(s["rootClasses"].toArray(), QJsonArray({"NSMutableArray", "NSArray", "NSObject"}));
    EXPECT_EQ(s["count"].toInt(), 4);
    EXPECT_EQ(s["header"].toArray(),
              QJsonArray({"NSMutableArray", "ver2", q(Enigma::Encode("pw1", Enigma::ContentKey()))}));
    EXPECT_EQ(s["ints"].toArray(), QJsonArray({1, -2, 2147483648.0}));
    EXPECT_EQ(s["strings"].toArray(), QJsonArray({"Osaka", QString::fromUtf8("日本語 𠮷"), ""}));
    EXPECT_EQ(s["pagesClass"].toString(), "NSMutableArray");
    const QJsonArray pages = s["pages"].toArray();
    ASSERT_EQ(pages.size(), 2);
    const QJsonObject p = pages[1].toObject();
    EXPECT_EQ(p["$class"].toString(), "NSMutableDictionary");
    EXPECT_EQ(p.size(), 12);  // $class and keys 1 2 3 11 17 41 42 43 44 61 62
    EXPECT_EQ(p["1"].toString(), q(CocoaSerialize::EncodeString("1", mode)));
    EXPECT_EQ(p["2"].toString(), q(CocoaSerialize::EncodeString("-7", mode)));
    EXPECT_EQ(p["61"].toString(), q(CocoaSerialize::EncodeString("1", mode)));
    EXPECT_EQ(p["43"].toString(), QString::fromUtf8("タイトル 𠮷"));
    EXPECT_EQ(p["62"].toString(), "extra");
    const QJsonObject body = p["44"].toObject();
    EXPECT_EQ(body["data"].toInt(), CocoaSerialize::EncodeNSData(styledBody(), 0).size());
    if (mode == 0) {
        EXPECT_EQ(body["archiver"].toString(), "NSKeyedArchiver");
        EXPECT_EQ(body["version"].toInt(), 100000);
        EXPECT_EQ(body["rootClass"].toString(), "NSAttributedString");
        EXPECT_EQ(body["text"].toString(), styledBody()->text());
        EXPECT_TRUE(body["runInfo"].toBool());
    } else {
        EXPECT_FALSE(body.contains("archiver"));  // enciphered: no plist
    }
}

void writeCrossCheckDocument(const std::string& path, int mode) {
    Record extra = cardPage(1);
    extra[62] = std::string("extra");
    CocoaSerialize w;
    w.AddHeader("ver2", "pw1");
    w.AddArrayInteger({1, -2, 2147483648LL});
    w.AddArrayString({"Osaka", "日本語 𠮷", ""});
    w.AddDictionaryCard({cardPage(0), extra}, mode);
    ASSERT_TRUE(w.SaveData(path, false, std::nullopt));
}

} // namespace

TEST(CocoaSerializeCrossCheck, PythonPlistlibReadsWhatWeWrite) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder tmp;
        const std::string path = tmp.file("doc.qmcs");
        writeCrossCheckDocument(path, mode);
        expectCrossCheckSummary(summaryOf(path), mode);
    }
}

TEST(CocoaSerializeCrossCheck, LibplistReadsWhatWeWrite) {
    // plistutil parses our binary file and writes it again, as XML (mode 0)
    // and as binary (mode 1, whose enciphered texts hold control characters
    // that XML cannot carry); plistlib then reads libplist's output.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        TempFolder tmp;
        const std::string path = tmp.file("doc.qmcs");
        const std::string converted = tmp.file(mode == 0 ? "doc.xml" : "doc.bin");
        writeCrossCheckDocument(path, mode);
        platform::ProcessResult r = platform::runProcess(
            "plistutil", {"-i", path, "-o", converted, "-f", mode == 0 ? "xml" : "bin"}, 60000);
        ASSERT_TRUE(r.ok()) << r.stdErr;
        if (mode == 0) {
            const std::string xml = platform::readFile(platform::FolderItem(converted)).value_or("");
            EXPECT_NE(xml.find("<string>NSKeyedArchiver</string>"), std::string::npos);
            EXPECT_NE(xml.find("<key>CF$UID</key>"), std::string::npos);
        }
        expectCrossCheckSummary(summaryOf(converted), mode);
        // And our reader reads libplist's rewrite as it reads our own file.
        ArchiveValue root = CocoaSerialize().LoadData(converted);
        std::vector<Record> pages;
        CocoaSerialize().RestoreDictionaryCard(root, 3, pages, mode);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[1][62], Value(std::string("extra")));
        ASSERT_TRUE(pages[0][44].attrText());
        EXPECT_EQ(*pages[0][44].attrText(), *styledBody());
    }
}

TEST(CocoaSerializeCrossCheck, WeReadWhatPythonPlistlibWrites) {
    TempFolder tmp;
    const std::string path = tmp.file("python.qmcs");
    platform::ProcessResult r = platform::runProcess(python(), {"-c", kWriterScript, path}, 60000);
    ASSERT_TRUE(r.ok()) << r.stdErr;

    CocoaSerialize reader;
    ArchiveValue root = reader.LoadData(path);
    ASSERT_FALSE(root.isNil());
    std::string name, pw = "x";
    reader.RestoreHeader(root, 0, name, pw);
    EXPECT_EQ(name, "ver2");
    EXPECT_EQ(pw, "");
    std::vector<int64_t> ints(3);
    reader.RestoreArrayInteger(root, 1, ints);
    EXPECT_EQ(ints, (std::vector<int64_t>{5, -6, -1}));
    std::vector<std::string> strs(3, "x");
    reader.RestoreArrayString(root, 2, strs);
    EXPECT_EQ(strs, (std::vector<std::string>{"Osaka", "日本語", ""}));
    std::vector<Record> pages;
    reader.RestoreDictionaryCard(root, 3, pages, 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][1], Value(1.0));
    EXPECT_EQ(pages[0][61], Value(0.0));
    EXPECT_EQ(pages[0][43], Value(std::string("タイトル")));
    AttributedString::Handle body = pages[0][44].attrText();
    ASSERT_TRUE(body);
    EXPECT_EQ(AttributedString::gAttrStringText(body), "ab𠮷");
    ASSERT_EQ(body->runs().size(), 2u);
    EXPECT_EQ(body->runs()[0].length, 1);
    EXPECT_TRUE(body->runs()[0].attributes.isEmpty());
    EXPECT_EQ(body->runs()[1].length, 3);  // "b" and a surrogate pair
    EXPECT_EQ(body->runs()[1].attributes.underline, std::optional<int64_t>(1));
}
