/*
 * Checks how AttributedText keeps its text as runs of attributes and how those runs move through
 * keyed archives. The editing tests follow one text through splits and merges and compare run
 * lengths. The font and colour tests fix the exact names and strings the archiver writes. The
 * archive tests round-trip texts and inspect the raw `$objects` table of the plist, read
 * Apple-written fixtures and a nib, and hand-build NSAttributedString objects to cover the
 * NSAttributeInfo run table and the malformed shapes the reader must refuse. The helpers only
 * build attributes or look up UIDs in the object table.
 */
#include "platform/attributedtext.h"
#include "platform/keyedarchive.h"
#include "support/applearchives.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testsupport::AppleArchive;

ArchiveValue str(const QString& s) { return ArchiveValue::string(s); }

// Only the font is set, so two results compare equal exactly when name, size and the two style
// flags match.
TextAttributes fontAttrs(const char* name, double size, bool bold = false, bool italic = false) {
    TextAttributes a;
    a.font = TextFont{QString::fromUtf8(name), size, bold, italic};
    return a;
}

// Attributes made only of untyped entries, kept under their archived keys in the order given.
TextAttributes other(TextAttributes::Others entries) {
    TextAttributes a;
    a.other = std::move(entries);
    return a;
}

// Run lengths in text order. The editing tests compare these to see where an edit split runs and
// where equal neighbours merged.
std::vector<qsizetype> lengths(const AttributedText& t) {
    std::vector<qsizetype> out;
    for (const auto& run : t.runs()) out.push_back(run.length);
    return out;
}

// The object table of an archive, for looking at its layout.
PlistValue::Array objectsOf(const QByteArray& archive) {
    // An unreadable archive gives an empty table, so the size checks that follow fail instead of
    // indexing past the end.
    const auto plist = readPlist(archive);
    if (!plist) return {};
    return plist->find(u"$objects")->arrayItems();
}

// `$class` holds a UID that indexes the same table, and that entry's `$classname` names the class.
// An object without `$class` gives an empty name; class entries themselves are such objects.
QString classOf(const PlistValue::Array& objects, const PlistValue& object) {
    const PlistValue* ref = object.find(u"$class");
    return ref ? objects[size_t(ref->toUid())].find(u"$classname")->toString() : QString();
}

// Anything that is not a UID reference maps to one shared default value, so chained lookups on an
// absent key keep going without a null check.
const PlistValue& deref(const PlistValue::Array& objects, const PlistValue* ref) {
    static const PlistValue none;
    return ref && ref->isUid() ? objects[size_t(ref->toUid())] : none;
}

// Sets the colour as the colour attribute and asks for the `NSColor` value, so the object seen
// here is the one the attribute layer produces for archiving.
ArchiveValue colourOf(const TextColor& c) {
    TextAttributes a;
    a.color = c;
    return a.value(QStringLiteral("NSColor"));
}

}  // namespace

// A text starts as one run with empty attributes. Each edit splits runs at its bounds, and runs
// that become equal merge again.
TEST(AttributedText, EditsRunsAsAMutableAttributedStringDoes) {
    AttributedText t(QStringLiteral("abcdefghij"));
    EXPECT_EQ(lengths(t), (std::vector<qsizetype>{10}));
    EXPECT_TRUE(t.runs()[0].attributes.isEmpty());

    // Underlining [2,5) splits "abcdefghij" into [0,2), [2,5) and [5,10), giving lengths 2, 3, 5.
    t.modifyAttributes(2, 3, [](TextAttributes& a) { a.underline = 1; });
    EXPECT_EQ(lengths(t), (std::vector<qsizetype>{2, 3, 5}));
    EXPECT_EQ(t.attributesAt(4).underline, 1);
    EXPECT_FALSE(t.attributesAt(5).underline);
    // Positions outside the text, past the end or negative, read as empty attributes rather than
    // failing.
    EXPECT_TRUE(t.attributesAt(99).isEmpty());
    EXPECT_TRUE(t.attributesAt(-1).isEmpty());

    // Overlapping change, then making the neighbours alike merges the runs.
    t.modifyAttributes(4, 3, [](TextAttributes& a) { a.color = TextColor::blueColor(); });
    // Blue on [4,7) cuts the underlined run at 4 and the plain run at 7: [0,2) plain, [2,4)
    // underline, [4,5) underline and blue, [5,7) blue, [7,10) plain.
    EXPECT_EQ(lengths(t), (std::vector<qsizetype>{2, 2, 1, 2, 3}));
    t.setAttributes(0, 100, TextAttributes());  // clamped to the text
    EXPECT_EQ(lengths(t), (std::vector<qsizetype>{10}));

    // Substrings and appends keep attributes; equal neighbours join.
    AttributedText bold(QStringLiteral("XY"), fontAttrs("Osaka", 12, true));
    // Start 8 with length 5 is clamped to the two units "ij". The two appended pieces carry equal
    // attributes, so they join into one run of 3 after the plain run of 2.
    AttributedText joined = t.substring(8, 5);  // "ij"
    joined.append(bold);
    joined.append(AttributedText(QStringLiteral("Z"), fontAttrs("Osaka", 12, true)));
    EXPECT_EQ(joined.text(), QStringLiteral("ijXYZ"));
    EXPECT_EQ(lengths(joined), (std::vector<qsizetype>{2, 3}));
    // A negative start gives an empty text, and a zero length gives no runs at all rather than one
    // empty run.
    EXPECT_TRUE(joined.substring(-5, 0).isEmpty());
    EXPECT_TRUE(joined.substring(1, 0).runs().empty());

    // Equality looks at each unit's attributes, not at how runs were split.
    const auto split = AttributedText::fromRuns(QStringLiteral("ijXYZ"),
                                                {{1, {}}, {1, {}}, {1, bold.runs()[0].attributes}, {2, bold.runs()[0].attributes}});
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, joined);
    // The run lengths must cover the text exactly. 2 falls short of 3; 4 then -1 sums to 3 but is
    // still refused, so each length is checked on its own and not only the total.
    EXPECT_FALSE(AttributedText::fromRuns(QStringLiteral("abc"), {{2, {}}}));
    EXPECT_FALSE(AttributedText::fromRuns(QStringLiteral("abc"), {{4, {}}, {-1, {}}}));
    EXPECT_TRUE(AttributedText::fromRuns(QString(), {}));

    AttributedText one(QStringLiteral("a")), two(QStringLiteral("a"));
    // Setting underline to 0 makes the field present, and a present 0 is not equal to an absent
    // field.
    two.modifyAttributes(0, 1, [](TextAttributes& a) { a.underline = 0; });
    EXPECT_NE(one, two);  // underline 0 present is not the same as no underline
    EXPECT_TRUE(AttributedText(QString()).runs().empty());
}

// Mixed fonts, underline, colour and a link are put down, then one style is pressed over the whole
// text.
TEST(AttributedText, PlainStyleOverMixedRunsLeavesOneRunAndKeepsOtherAttributes) {
    AttributedText t(QStringLiteral("mixed styles"));
    t.setAttributes(0, 5, fontAttrs("Times", 18, true, true));
    t.modifyAttributes(2, 6, [](TextAttributes& a) {
        a.underline = 1;
        a.color = TextColor::fromRgb8(255, 0, 0);
    });
    t.modifyAttributes(9, 3, [](TextAttributes& a) { a.link = QStringLiteral("https://example.invalid/"); });
    ASSERT_GT(t.runs().size(), 3u);
    // Each run is modified in place, so fields the lambda leaves alone, such as the link on
    // [9,12), survive. The typed fields end up equal everywhere, so the first nine units merge
    // into one run.
    t.modifyAttributes(0, t.length(), [](TextAttributes& a) {
        a.font = TextFont{QStringLiteral("Osaka"), 12};
        a.underline = 0;
        a.color = TextColor::blackColor();
        a.paragraphStyle = ParagraphStyle{};
    });
    ASSERT_EQ(lengths(t), (std::vector<qsizetype>{9, 3}));  // the link stays on its part
    EXPECT_EQ(t.attributesAt(0).font, (TextFont{QStringLiteral("Osaka"), 12}));
    EXPECT_EQ(t.attributesAt(11).link, QStringLiteral("https://example.invalid/"));
    EXPECT_EQ(t.attributesAt(11).color, TextColor::blackColor());
}

// The archived name is the family plus "-Bold", "-Italic" or "-BoldItalic", and reading it strips
// that suffix back into the flags.
TEST(AttributedText, FontNamesCarryBoldAndItalic) {
    struct Case {
        const char* name;
        bool bold, italic;
        const char* archived;
    } cases[] = {
        {"Osaka", false, false, "Osaka"},
        {"Osaka", true, false, "Osaka-Bold"},
        {"Osaka", false, true, "Osaka-Italic"},
        {"Osaka", true, true, "Osaka-BoldItalic"},
        {"ヒラギノ角ゴ Pro", true, false, "ヒラギノ角ゴ Pro-Bold"},
        {"Helvetica-Oblique", false, false, "Helvetica-Oblique"},
        {"Foo-Bold", false, true, "Foo-Bold-Italic"},
    };
    // Each case is checked both ways. "Foo-Bold" that is only italic archives as
    // "Foo-Bold-Italic", and reading it strips just "-Italic", so the family keeps its own
    // "-Bold". "Helvetica-Oblique" carries no recognised suffix and stays a plain name.
    for (const auto& c : cases) {
        const TextFont font{QString::fromUtf8(c.name), 12, c.bold, c.italic};
        EXPECT_EQ(font.archivedName(), QString::fromUtf8(c.archived)) << c.archived;
        EXPECT_EQ(TextFont::fromArchivedName(QString::fromUtf8(c.archived), 12), font) << c.archived;
    }
    // A suffix with nothing before it is a name.
    EXPECT_EQ(TextFont::fromArchivedName(QStringLiteral("-Bold"), 9).name, QStringLiteral("-Bold"));
    EXPECT_FALSE(TextFont::fromArchivedName(QStringLiteral("-Bold"), 9).bold);
    // Apple's own bold face name reads as the family plus bold, and back.
    const TextFont lucida = TextFont::fromArchivedName(QStringLiteral("LucidaGrande-Bold"), 14);
    EXPECT_EQ(lucida.name, QStringLiteral("LucidaGrande"));
    EXPECT_TRUE(lucida.bold);
    EXPECT_EQ(lucida.archivedName(), QStringLiteral("LucidaGrande-Bold"));
}

// Greys (equal red, green and blue) archive in colour space 3 under NSWhite, other colours in
// space 1 under NSRGB. The components are written as NUL-terminated text with at most ten decimals
// and no trailing zeros. Alpha is added only when it is not 1. For example, fromRgb8(51, 102, 153)
// gives 51/255 = 0.2, 0.4 and 0.6, written "0.2 0.4 0.6", and transparent black gives "0 0".
TEST(AttributedText, ColoursArchiveAsAppleWritesThem) {
    struct Case {
        TextColor colour;
        int space;
        const char* key;
        QByteArray text;
    } cases[] = {
        {TextColor::blackColor(), 3, "NSWhite", QByteArray("0\0", 2)},
        {TextColor{1, 1, 1, 1}, 3, "NSWhite", QByteArray("1\0", 2)},
        {TextColor{2.0 / 3, 2.0 / 3, 2.0 / 3, 1}, 3, "NSWhite", QByteArray("0.6666666667\0", 13)},
        {TextColor::blueColor(), 1, "NSRGB", QByteArray("0 0 1\0", 6)},
        {TextColor::fromRgb8(51, 102, 153), 1, "NSRGB", QByteArray("0.2 0.4 0.6\0", 12)},
        {TextColor{0.5, 0.25, 0, 0.5}, 1, "NSRGB", QByteArray("0.5 0.25 0 0.5\0", 15)},
        {TextColor{0, 0, 0, 0}, 3, "NSWhite", QByteArray("0 0\0", 4)},
    };
    for (const auto& c : cases) {
        const ArchiveValue object = colourOf(c.colour);
        EXPECT_EQ(object.className(), QStringLiteral("NSColor"));
        EXPECT_EQ(object.field(u"NSColorSpace"), ArchiveValue::integer(c.space)) << c.text.constData();
        EXPECT_EQ(object.field(QString::fromLatin1(c.key)).toData(), c.text);
    }
    // Colours are equal when they archive alike.
    EXPECT_EQ((TextColor{1.0 / 3, 0, 0, 1}), (TextColor{0.3333333333, 0, 0, 1}));
    EXPECT_NE((TextColor{1.0 / 3, 0, 0, 1}), (TextColor{0.3333333334, 0, 0, 1}));
    EXPECT_EQ(TextColor::fromRgb8(1, 2, 3).blue8(), 3);
    // The 8-bit accessors clamp to 0..255: 1.5 gives 255 and -0.2 gives 0.
    EXPECT_EQ((TextColor{1.5, -0.2, 0.5, 1}).red8(), 255);
    EXPECT_EQ((TextColor{1.5, -0.2, 0.5, 1}).green8(), 0);
}

TEST(AttributedText, RoundTripsThroughItsArchive) {
    TextAttributes full;
    // Every typed field is set, plus untyped entries of several value kinds, so one run exercises
    // each path of attribute archiving.
    full.font = TextFont{QStringLiteral("Osaka"), 13.5, true, true, 16};
    full.underline = 0x201;  // single, dashed
    full.color = TextColor::fromRgb8(10, 20, 30, 128);
    full.paragraphStyle = ParagraphStyle{3};
    full.link = QStringLiteral("https://例え.invalid/パス");
    full.other = {{QStringLiteral("NSStrikethrough"), ArchiveValue::integer(1)},
                  {QStringLiteral("NSKern"), ArchiveValue::real(1.5)},
                  {QStringLiteral("NSBackgroundColor"), colourOf(TextColor{1, 1, 0, 1})}};

    // "日本語 😀 text" is eleven UTF-16 units: 0-2 the CJK characters, 3 a space, 4-5 the emoji's
    // surrogate pair, 6 a space and 7-10 "text".
    AttributedText mixed(QStringLiteral("日本語 😀 text"));
    mixed.setAttributes(0, 3, fontAttrs("Hiragino", 14, true));
    mixed.setAttributes(4, 2, full);  // the emoji's two units
    mixed.modifyAttributes(7, 4, [](TextAttributes& a) { a.underline = 1; });
    AttributedText withAttachment(QStringLiteral("abc"));
    // The attachment contributes one kAttachmentCharacter at index 3, and its path is held in that
    // unit's attributes.
    withAttachment.append(AttributedText::attachment(QStringLiteral("/tmp/絵.png")));
    withAttachment.append(AttributedText(QStringLiteral("def")));

    // An NSLink whose value is an NSURL object is not turned into the string link field. It stays
    // among the untyped entries and must come back unchanged.
    TextAttributes urlLink;  // an NSLink that is an NSURL stays as archived
    urlLink.other = {{QStringLiteral("NSLink"),
                      ArchiveValue::object(QStringLiteral("NSURL"), {},
                                           {{QStringLiteral("NS.base"), ArchiveValue(), false},
                                            {QStringLiteral("NS.relative"), str(QStringLiteral("https://a.invalid/")), false}})}};

    const AttributedText texts[] = {
        AttributedText(),
        AttributedText(QStringLiteral("no attributes")),
        AttributedText(QStringLiteral("one run"), full),
        mixed,
        withAttachment,
        AttributedText(QStringLiteral("url"), urlLink),
    };
    // Each text is archived under both the immutable and the mutable class. It is read back
    // through the attributed-text reader, and the generic unarchiver is used to check the root
    // class name.
    for (const auto& text : texts) {
        for (bool mutableClass : {false, true}) {
            const auto bytes = archiveAttributedText(text, mutableClass);
            ASSERT_TRUE(bytes) << text.text().toStdString();
            const auto back = unarchiveAttributedText(*bytes);
            ASSERT_TRUE(back) << text.text().toStdString();
            EXPECT_EQ(*back, text) << text.text().toStdString();
            const auto value = unarchive(*bytes);
            ASSERT_TRUE(value);
            EXPECT_EQ(value->className(), mutableClass ? QStringLiteral("NSMutableAttributedString")
                                                      : QStringLiteral("NSAttributedString"));
        }
    }
    EXPECT_EQ(withAttachment.text().at(3), QChar(kAttachmentCharacter));
    EXPECT_EQ(unarchiveAttributedText(*archiveAttributedText(withAttachment))->attributesAt(3).attachmentPath,
              QStringLiteral("/tmp/絵.png"));
    // An archive whose root is an array and not an attributed string is refused by the
    // attributed-text reader.
    EXPECT_FALSE(unarchiveAttributedText(*archivedData(ArchiveValue::array({str(QStringLiteral("x"))}))));
}

// Each of the 200 texts differs in font, size, flags, colour and paragraph style by its own i.
// Every fourth text carries a nested attributed string as a tooltip, whose own objects are
// archived in the middle of the outer one's. Equality of the whole array after the round trip
// shows that no object reuse crossed from one text to another.
TEST(AttributedText, ManyAttributedStringsInOneArchiveKeepTheirOwnAttributes) {
    // Each text's font and colour objects are made while it is archived;
    // none may be mistaken for another's.
    ArchiveValue::Items items;
    for (int i = 0; i < 200; ++i) {
        TextAttributes a;
        a.font = TextFont{QStringLiteral("Font%1").arg(i % 7), double(8 + i % 13), i % 2 == 0, i % 3 == 0};
        a.color = TextColor{(i % 5) / 4.0, (i % 11) / 10.0, 0.5, 1};
        a.paragraphStyle = ParagraphStyle{i % 5};
        if (i % 4 == 0)  // an attribute that is itself an attributed string
            a.other = {{QStringLiteral("NSToolTip"),
                        ArchiveValue::attributedText(AttributedText(QStringLiteral("tip %1").arg(i), fontAttrs("Tip", i)))}};
        AttributedText t(QStringLiteral("text %1").arg(i), a);
        // The first two units get underline i, so even i = 0 differs from the rest of its text,
        // because a present 0 counts as an attribute.
        t.modifyAttributes(0, 2, [i](TextAttributes& b) { b.underline = i; });
        items.push_back(ArchiveValue::attributedText(t));
    }
    const ArchiveValue all = ArchiveValue::array(items);
    const auto back = unarchive(*archivedData(all));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, all);
}

// In a keyed archive `$objects[0]` is the `$null` placeholder, so the root object sits at index 1.
TEST(AttributedText, ArchiveLayoutFollowsApple) {
    // Empty text: only NSString.
    auto objects = objectsOf(*archiveAttributedText(AttributedText()));
    ASSERT_GE(objects.size(), 3u);
    EXPECT_EQ(objects[1].dictionaryEntries().size(), 2u);  // NSString and $class
    EXPECT_EQ(deref(objects, objects[1].find(u"NSString")).toString(), QString());

    // One run: NSAttributes is the dictionary itself, no NSAttributeInfo.
    TextAttributes plain;
    plain.font = TextFont{QStringLiteral("Osaka"), 12};
    plain.underline = 0;
    plain.color = TextColor::blackColor();
    plain.paragraphStyle = ParagraphStyle{};
    objects = objectsOf(*archiveAttributedText(AttributedText(QStringLiteral("text"), plain)));
    // With a single run the archiver writes NSAttributes as the attribute dictionary itself and
    // omits NSAttributeInfo.
    const PlistValue& root = objects[1];
    EXPECT_EQ(classOf(objects, root), QStringLiteral("NSAttributedString"));
    EXPECT_FALSE(root.find(u"NSAttributeInfo"));
    const PlistValue& attributes = deref(objects, root.find(u"NSAttributes"));
    EXPECT_EQ(classOf(objects, attributes), QStringLiteral("NSDictionary"));
    // The test reads the font from value slot 0 and the paragraph style from slot 3, so the
    // archiver writes the typed attributes in that order.
    const PlistValue& font = deref(objects, &attributes.find(u"NS.objects")->arrayItems()[0]);
    EXPECT_EQ(classOf(objects, font), QStringLiteral("NSFont"));
    EXPECT_EQ(deref(objects, font.find(u"NSName")).toString(), QStringLiteral("Osaka"));
    EXPECT_TRUE(font.find(u"NSSize")->isReal());
    EXPECT_EQ(font.find(u"NSfFlags")->toInteger(), 16);
    const PlistValue& style = deref(objects, &attributes.find(u"NS.objects")->arrayItems()[3]);
    EXPECT_EQ(classOf(objects, style), QStringLiteral("NSParagraphStyle"));
    EXPECT_EQ(style.find(u"NSAlignment")->toInteger(), 4);
    // UID 0 is the `$null` entry, so the default paragraph style archives its tab stops as a null
    // reference.
    EXPECT_EQ(style.find(u"NSTabStops")->toUid(), 0u);
    EXPECT_EQ(classOf(objects, objects.back()), QString());  // the root's class comes last
    EXPECT_EQ(objects.back().find(u"$classname")->toString(), QStringLiteral("NSAttributedString"));

    // Several runs: an NSMutableArray of slotList and LEB128 (length, slot)
    // pairs in an NSMutableData; equal dictionaries share a slot and the
    // fonts of different slotList share one NSFont object.
    TextAttributes red = plain, blue = plain;
    red.color = TextColor::fromRgb8(255, 0, 0);
    blue.color = TextColor::blueColor();
    auto run = [](const TextAttributes& a, qsizetype n) { return TextRun{n, a}; };
    // The runs red 127, blue 128, red 300, blue 16384 and empty 5 use three distinct dictionaries,
    // so red takes slot 0, blue slot 1 and the empty set slot 2.
    const auto text = AttributedText::fromRuns(QString(127 + 128 + 300 + 16384 + 5, u'x'),
                                               {run(red, 127), run(blue, 128), run(red, 300), run(blue, 16384), run({}, 5)});
    ASSERT_TRUE(text);
    const auto bytes = archiveAttributedText(*text, true);
    objects = objectsOf(*bytes);
    const PlistValue& mutableRoot = objects[1];
    EXPECT_EQ(classOf(objects, mutableRoot), QStringLiteral("NSMutableAttributedString"));
    EXPECT_EQ(classOf(objects, deref(objects, mutableRoot.find(u"NSString"))), QStringLiteral("NSMutableString"));
    const PlistValue& slotList = deref(objects, mutableRoot.find(u"NSAttributes"));
    EXPECT_EQ(classOf(objects, slotList), QStringLiteral("NSMutableArray"));
    EXPECT_EQ(slotList.find(u"NS.objects")->arrayItems().size(), 3u);
    const PlistValue& info = deref(objects, mutableRoot.find(u"NSAttributeInfo"));
    EXPECT_EQ(classOf(objects, info), QStringLiteral("NSMutableData"));
    // Each run is written as its length in LEB128, then its slot. 127 gives 7f 00. 128 gives 80 01
    // then slot 01. 300 is 44 + 2·128, giving ac 02 then 00. 16384 is 2^14, giving 80 80 01 then
    // 01. 5 gives 05 02.
    EXPECT_EQ(info.find(u"NS.data")->toData().toHex(' '), QByteArray("7f 00 80 01 01 ac 02 00 80 80 01 01 05 02"));
    // Red and blue share the same font value, so the archiver writes a single NSFont object and
    // both dictionaries refer to it.
    int fonts = 0;
    for (const auto& o : objects)
        if (classOf(objects, o) == QLatin1String("NSFont")) ++fonts;
    EXPECT_EQ(fonts, 1);
    EXPECT_EQ(*unarchiveAttributedText(*bytes), *text);
}

// The fixtures use the keys "Font" and "Size", which are not typed attributes, so they stay
// untyped entries in their archived order.
TEST(AttributedText, DecodesApplesAttributedStringFixtures) {
    const TextAttributes none;
    const TextAttributes helvetica = other({{QStringLiteral("Font"), str(QStringLiteral("Helvetica"))},
                                            {QStringLiteral("Size"), ArchiveValue::integer(123)}});
    const TextAttributes times = other({{QStringLiteral("Size"), ArchiveValue::integer(456)},
                                        {QStringLiteral("Font"), str(QStringLiteral("Times"))}});
    const auto expected = AttributedText::fromRuns(
        QStringLiteral("0123456789"),
        {{1, none}, {1, helvetica}, {4, times}, {2, helvetica}, {1, times}, {1, none}});
    ASSERT_TRUE(expected);
    // Both fixtures hold the same runs. They are not merged, because each run differs from its
    // neighbours.
    for (const char* name : {"NSAttributedString.archive", "NSMutableAttributedString.archive"}) {
        const auto value = unarchive(AppleArchive(name));
        ASSERT_TRUE(value) << name;
        ASSERT_NE(value->toAttributedText(), nullptr) << name;
        const AttributedText& text = *value->toAttributedText();
        EXPECT_EQ(text, *expected) << name;
        EXPECT_EQ(lengths(text), (std::vector<qsizetype>{1, 1, 4, 2, 1, 1})) << name;
        EXPECT_EQ(text.attributesAt(5).value(QStringLiteral("Size")), ArchiveValue::integer(456));
        // The mutable flag of the decoded value follows the archived class name.
        EXPECT_EQ(value->isMutableClass(), QByteArray(name).startsWith("NSMutable")) << name;
        // What we write of it reads back the same.
        EXPECT_EQ(*unarchiveAttributedText(*archiveAttributedText(text)), text) << name;
    }
}

// The loop walks every object of the nib and decodes those whose class is NSAttributedString,
// keeping them in object order; the checks expect four.
TEST(AttributedText, DecodesTheAttributedStringsOfAnAppleNib) {
    const auto nib = KeyedUnarchiver::open(AppleArchive("MainMenu-keyedobjects.nib"));
    ASSERT_TRUE(nib);
    std::vector<AttributedText> found;
    for (std::uint64_t uid = 0; uid < nib->objectCount(); ++uid) {
        if (nib->classNameAt(uid) != QLatin1String("NSAttributedString")) continue;
        const auto v = nib->decodeObject(uid);
        ASSERT_TRUE(v && v->toAttributedText());
        found.push_back(*v->toAttributedText());
    }
    ASSERT_EQ(found.size(), 4u);
    const TextFont lucida{QStringLiteral("LucidaGrande"), 14, false, false, 16};
    const TextFont lucidaBold{QStringLiteral("LucidaGrande"), 14, true, false, 16};

    const AttributedText& bold = found[0];
    EXPECT_EQ(bold.text(), QStringLiteral("Bold"));
    ASSERT_EQ(bold.runs().size(), 1u);
    EXPECT_EQ(bold.attributesAt(0).font, lucidaBold);
    // Bold is read from the font name into the typed font, while the NSOriginalFont entry keeps
    // its archived NSFont object, whose name still carries "-Bold".
    ASSERT_EQ(bold.attributesAt(0).other.size(), 1u);
    EXPECT_EQ(bold.attributesAt(0).other[0].first, QStringLiteral("NSOriginalFont"));
    EXPECT_EQ(bold.attributesAt(0).other[0].second.field(u"NSName"), str(QStringLiteral("LucidaGrande-Bold")));

    EXPECT_EQ(found[1].text(), QStringLiteral("Italic"));
    EXPECT_EQ(found[1].attributesAt(0).font, lucida);  // Lucida Grande has no italic face

    EXPECT_EQ(found[2].text(), QStringLiteral("Underline"));
    EXPECT_EQ(found[2].attributesAt(0).underline, 1);
    EXPECT_EQ(found[2].attributesAt(0).font, lucida);

    const TextAttributes& strike = found[3].attributesAt(0);
    EXPECT_EQ(found[3].text(), QStringLiteral("Strikethrough"));
    // Strikethrough has no typed field and stays an untyped entry. The underline stays absent
    // rather than 0.
    EXPECT_EQ(strike.paragraphStyle, ParagraphStyle{4});
    EXPECT_EQ(strike.value(QStringLiteral("NSStrikethrough")), ArchiveValue::integer(1));
    EXPECT_FALSE(strike.underline);

    for (const auto& text : found) EXPECT_EQ(*unarchiveAttributedText(*archiveAttributedText(text)), text);
}

// A nib colour is typed only after it passes through attribute decoding, so each colour is wrapped
// as the foreground of a one-unit string. Failure gives nullopt, which then shows as a mismatch.
TEST(AttributedText, ReadsApplesColourForms) {
    const auto nib = KeyedUnarchiver::open(AppleArchive("MainMenu-keyedobjects.nib"));
    ASSERT_TRUE(nib);
    // A colour of the nib as the foreground of a one-run attributed string.
    auto colourAt = [&](std::uint64_t uid) -> std::optional<TextColor> {
        const auto colour = nib->decodeObject(uid);
        if (!colour) return std::nullopt;
        const ArchiveValue object = ArchiveValue::object(
            QStringLiteral("NSAttributedString"), {},
            {{QStringLiteral("NSString"), str(QStringLiteral("x")), false},
             {QStringLiteral("NSAttributes"), ArchiveValue::dictionary({{str(QStringLiteral("NSColor")), *colour}}), false}});
        const auto text = attributedTextFromArchiveObject(object);
        if (!text) return std::nullopt;
        return text->attributesAt(0).color;
    };
    EXPECT_EQ(colourAt(39), (TextColor{1, 1, 1, 1}));                               // NSWhite "1"
    EXPECT_EQ(colourAt(50), (TextColor{0.6666666667, 0.6666666667, 0.6666666667, 1}));  // NSWhite "0.6666666667"
    EXPECT_EQ(colourAt(116), TextColor::blueColor());                                // NSRGB "0 0 1"
    EXPECT_EQ(colourAt(41), (TextColor{0.5, 0.5, 0.5, 1}));                          // catalog gridColor, its fallback
    EXPECT_EQ(colourAt(163), TextColor::blackColor());                               // catalog textColor
}

// Two slot dictionaries are built by hand: 500 untyped keys in slot 0 and an underline in slot 1.
TEST(AttributedText, DecodedRunsShareTheirSlotsAttributesAndDropEmptyRuns) {
    // Slot 0: 500 attributes of other keys; slot 1: an underline.
    ArchiveValue::Entries many;
    for (int i = 0; i < 500; ++i) many.emplace_back(ArchiveValue::string(QStringLiteral("Key%1").arg(i)), ArchiveValue::integer(i));
    const ArchiveValue slotDicts = ArchiveValue::mutableArray(
        {ArchiveValue::dictionary(std::move(many)), ArchiveValue::dictionary({{str(QStringLiteral("NSUnderline")), ArchiveValue::integer(1)}})});
    // 20,000 empty runs, then a (slot 0), empty slot 1, b (slot 0), c (slot 1), d (slot 0).
    QByteArray info = QByteArray::fromHex("0000").repeated(20000) + QByteArray::fromHex("0100" "0001" "0100" "0101" "0100");
    const ArchiveValue object = ArchiveValue::object(QStringLiteral("NSAttributedString"), {},
        {{QStringLiteral("NSString"), str(QStringLiteral("abcd")), false},
         {QStringLiteral("NSAttributes"), slotDicts, false},
         {QStringLiteral("NSAttributeInfo"), ArchiveValue::data(info, true), false}});
    const auto text = attributedTextFromArchiveObject(object);
    ASSERT_TRUE(text);
    EXPECT_EQ(lengths(*text), (std::vector<qsizetype>{2, 1, 1}));
    const auto& runs = text->runs();
    EXPECT_EQ(runs[0].attributes.other.size(), 500);
    EXPECT_EQ(runs[1].attributes.underline, 1);
    // Both runs of slot 0 hold one shared set of its 500 entries.
    EXPECT_EQ(runs[0].attributes.other.constData(), runs[2].attributes.other.constData());

    // 20,000 slots naming one dictionary hold one attribute set: the runs
    // of the first and the last of them share it.
    ArchiveValue::Items sharedSlots(20000, slotDicts.at(0));
    sharedSlots.push_back(slotDicts.at(1));  // slot 20,000: the underline
    const auto same = attributedTextFromArchiveObject(ArchiveValue::object(QStringLiteral("NSAttributedString"), {},
        {{QStringLiteral("NSString"), str(QStringLiteral("abcd")), false},
         {QStringLiteral("NSAttributes"), ArchiveValue::mutableArray(std::move(sharedSlots)), false},
         {QStringLiteral("NSAttributeInfo"), ArchiveValue::data(QByteArray::fromHex("0100" "01A09C01" "029F9C01"), true), false}}));
    ASSERT_TRUE(same);
    ASSERT_EQ(lengths(*same), (std::vector<qsizetype>{1, 1, 2}));
    EXPECT_EQ(same->runs()[0].attributes.other.size(), 500);
    // Different slots naming one dictionary get one decoded attribute set, so the first and last
    // runs share its storage.
    EXPECT_EQ(same->runs()[0].attributes.other.constData(), same->runs()[2].attributes.other.constData());
}

TEST(AttributedText, RejectsMalformedAttributedStrings) {
    // A nil argument leaves that field out of the object, which is how the single-run and
    // no-attribute shapes are built.
    auto object = [](ArchiveValue text, ArchiveValue attributes, ArchiveValue info) {
        ArchiveValue::Fields fields{{QStringLiteral("NSString"), std::move(text), false}};
        if (!attributes.isNil()) fields.push_back({QStringLiteral("NSAttributes"), std::move(attributes), false});
        if (!info.isNil()) fields.push_back({QStringLiteral("NSAttributeInfo"), std::move(info), false});
        return ArchiveValue::object(QStringLiteral("NSAttributedString"), {}, std::move(fields));
    };
    const ArchiveValue slotList = ArchiveValue::mutableArray({ArchiveValue::dictionary(), ArchiveValue::dictionary()});
    auto info = [](const char* hex) { return ArchiveValue::data(QByteArray::fromHex(hex), true); };
    const ArchiveValue text = str(QStringLiteral("abcd"));
    struct Case {
        const char* what;
        ArchiveValue value;
    } cases[] = {
        {"truncated varint", object(text, slotList, info("0280"))},
        {"varint with no end", object(text, slotList, info("02008080808080808080808080"))},
        {"slot beyond the attributes", object(text, slotList, info("0202"))},
        {"runs shorter than the text", object(text, slotList, info("0200"))},
        {"run beyond the text", object(text, slotList, info("05000100"))},
        {"dictionary where runs need an array", object(text, ArchiveValue::dictionary(), info("0400"))},
        {"array without run information", object(text, slotList, ArchiveValue())},
        {"slot that is no dictionary", object(text, ArchiveValue::mutableArray({text}), info("0400"))},
        {"attribute key that is no string",
         object(text, ArchiveValue::dictionary({{ArchiveValue::integer(1), text}}), ArchiveValue())},
        {"text that is no string", object(ArchiveValue::integer(5), ArchiveValue(), ArchiveValue())},
        {"run information that is no data", object(text, slotList, text)},
    };
    // Every case must be refused. For example, "0280" ends inside a varint; "0202" names slot 2 of
    // a two-slot list; "0200" covers only 2 of the 4 units; "05000100" runs 5 units into a 4-unit
    // text. A dictionary cannot take a run table, and an array needs one.
    for (const auto& c : cases) EXPECT_FALSE(attributedTextFromArchiveObject(c.value)) << c.what;

    // Controls: the same shapes made right, and a text with no attributes at all.
    EXPECT_TRUE(attributedTextFromArchiveObject(object(text, slotList, info("02000201"))));
    EXPECT_TRUE(attributedTextFromArchiveObject(object(text, slotList, info("0200020100"))));  // trailing bytes
    EXPECT_EQ(*attributedTextFromArchiveObject(object(text, ArchiveValue(), ArchiveValue())), AttributedText(QStringLiteral("abcd")));

    // In an archive, a bad attributed string makes the whole archive unreadable.
    const ArchiveValue bad = ArchiveValue::mutableArray({object(text, slotList, info("0202"))});
    const auto bytes = archivedData(bad);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(unarchive(*bytes));
}

// A NaN font size and a colour written as "inf" cannot become typed values. Each stays an untyped
// attribute under its own key, and the typed font and colour stay absent.
TEST(AttributedText, AFontSizeOrColourThatIsNoFiniteNumberStaysAnUntypedAttribute) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ArchiveValue font = ArchiveValue::object(
        QStringLiteral("NSFont"), {},
        {{QStringLiteral("NSName"), str(QStringLiteral("Osaka")), false},
         {QStringLiteral("NSSize"), ArchiveValue::real(nan), true}});
    const ArchiveValue colour = ArchiveValue::object(
        QStringLiteral("NSColor"), {},
        {{QStringLiteral("NSColorSpace"), ArchiveValue::integer(3), true},
         {QStringLiteral("NSWhite"), ArchiveValue::data(QByteArray("inf\0", 4)), true}});
    for (const auto& [key, value] : {std::pair{QStringLiteral("NSFont"), font}, std::pair{QStringLiteral("NSColor"), colour}}) {
        const ArchiveValue object = ArchiveValue::object(
            QStringLiteral("NSAttributedString"), {},
            {{QStringLiteral("NSString"), str(QStringLiteral("x")), false},
             {QStringLiteral("NSAttributes"), ArchiveValue::dictionary({{str(key), value}}), false}});
        // Reading the same object twice and comparing also guards the typed fields: a NaN there
        // would make the text unequal to itself.
        const auto text = attributedTextFromArchiveObject(object);
        ASSERT_TRUE(text) << key.toStdString();
        const TextAttributes& a = text->attributesAt(0);
        EXPECT_FALSE(a.font);
        EXPECT_FALSE(a.color);
        ASSERT_EQ(a.other.size(), 1);
        EXPECT_EQ(a.other.front().first, key);
        // Read twice, it reads the same (no NaN inside the typed values).
        EXPECT_EQ(*text, *attributedTextFromArchiveObject(object));
    }
}
