/*
 * Tests that a direct reader of archived attributed text agrees with the generic object-graph
 * decoding. The `direct` helper goes from bytes to a plist, then to a KeyedUnarchiver, then to a
 * DirectTextReader started at the `root` reference. The `generic` helper goes through `unarchive`
 * and `toAttributedText`, and each helper gives std::nullopt at the first step that fails. The
 * inputs are texts written by `archiveAttributedText`, Apple's fixture archives, attributes the
 * direct reader declines, byte-flipped archives and hand-built archives that refer back to the
 * root. Throughout, wherever `direct` answers, `generic` must give the same text, while `direct`
 * may decline where `generic` answers.
 */
#include "platform/directtextreader.h"
#include "platform/keyedarchive.h"
#include "support/applearchives.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace platform;

namespace {

using testsupport::AppleArchive;

// What the direct reader answers for an archive (std::nullopt also when
// the bytes are no keyed archive at all).
std::optional<AttributedText> direct(const QByteArray& bytes) {
    const auto plist = readPlist(bytes);
    if (!plist) return std::nullopt;
    const auto unarchiver = KeyedUnarchiver::fromPlist(*plist);
    if (!unarchiver) return std::nullopt;
    // The reader gets the unarchiver's whole object table and begins at the object that `$top`
    // stores under the key `root`.
    return DirectTextReader(unarchiver->objects()).read(unarchiver->topReference(u"root"));
}

// What the generic object graph makes of it.
std::optional<AttributedText> generic(const QByteArray& bytes) {
    const auto root = unarchive(bytes);
    // `toAttributedText` gives a pointer that is null when the root is no attributed string, and
    // this check keeps the dereference below from running on null.
    if (!root || !root->toAttributedText()) return std::nullopt;
    return *root->toAttributedText();
}

TextAttributes styled(const char* font, double size, bool bold, bool italic) {
    TextAttributes a;
    // Only the font is set and every other attribute keeps its default, so runs built this way
    // differ from one another only in their font.
    a.font = TextFont{QString::fromUtf8(font), size, bold, italic, 16};
    return a;
}

// The texts below are an empty text, one without attributes, one fully styled run, one grey run,
// mixed runs and a text with attachments. Entries 2, 4 and 5 are reused by the damage test.
std::vector<AttributedText> variedTexts() {
    TextAttributes full = styled("Osaka", 13.5, true, true);
    full.underline = 0x201;
    full.color = TextColor::fromRgb8(10, 20, 30, 128);
    full.paragraphStyle = ParagraphStyle{3};
    full.link = QStringLiteral("https://例え.invalid/パス");
    // These are attributes kept as archived values, one of each scalar kind: integer, real,
    // string, boolean and data. The first test requires the direct reader to accept all of them.
    full.other = {{QStringLiteral("NSStrikethrough"), ArchiveValue::integer(1)},
                  {QStringLiteral("NSKern"), ArchiveValue::real(1.5)},
                  {QStringLiteral("QMNote"), ArchiveValue::string(QStringLiteral("メモ"))},
                  {QStringLiteral("QMFlag"), ArchiveValue::boolean(true)},
                  {QStringLiteral("QMBytes"), ArchiveValue::data(QByteArrayLiteral("\x01\x02"))}};
    TextAttributes grey = styled("Helvetica", 12, false, true);
    grey.color = TextColor{0.5, 0.5, 0.5, 1.0};
    grey.paragraphStyle = ParagraphStyle{};

    AttributedText mixed(QStringLiteral("日本語 😀 text, and 𠮷野家 more"));
    // The spans leave gaps that get no attributes (position 3, position 6, positions 12 to 19, and
    // 24 onward), so the archive mixes styled and unstyled runs.
    mixed.setAttributes(0, 3, styled("Hiragino", 14, true, false));
    mixed.setAttributes(4, 2, full);
    mixed.setAttributes(7, 5, grey);
    mixed.setAttributes(20, 4, styled("Hiragino", 14, true, false));  // a slot used twice
    AttributedText withAttachment(QStringLiteral("abc"), grey);
    // One attachment has a path and grey attributes; the next has an empty path and no attributes.
    // Both sit between styled text before and plain text after.
    withAttachment.append(AttributedText::attachment(QStringLiteral("/tmp/絵.png"), grey));
    withAttachment.append(AttributedText::attachment(QString()));
    withAttachment.append(AttributedText(QStringLiteral("def")));

    return {AttributedText(),
            AttributedText(QStringLiteral("no attributes")),
            AttributedText(QStringLiteral("one run"), full),
            AttributedText(QStringLiteral("white"), grey),
            mixed,
            withAttachment};
}

}  // namespace

TEST(DirectTextReader, ReadsWhatOurWriterMakesAsTheGenericGraphDoes) {
    for (const AttributedText& text : variedTexts()) {
        for (bool mutableClass : {false, true}) {
            // Each text is written in both class flavours, since `mutableClass` selects the
            // mutable class.
            const auto bytes = archiveAttributedText(text, mutableClass);
            ASSERT_TRUE(bytes);
            const auto fast = direct(*bytes);
            // ASSERT stops the iteration here, so the dereferences of `fast` below never run on
            // std::nullopt.
            ASSERT_TRUE(fast) << text.text().toStdString() << (mutableClass ? " (mutable)" : "");
            EXPECT_EQ(*fast, text) << text.text().toStdString();
            EXPECT_EQ(*fast, *generic(*bytes)) << text.text().toStdString();
            // The public read path must also give back the original text.
            EXPECT_EQ(*unarchiveAttributedText(*bytes), text);
        }
    }
}

TEST(DirectTextReader, ReadsApplesArchivesAsTheGenericGraphDoes) {
    for (const char* name : {"NSAttributedString.archive", "NSMutableAttributedString.archive"}) {
        const QByteArray bytes = AppleArchive(name);
        ASSERT_FALSE(bytes.isEmpty()) << name;
        const auto fast = direct(bytes);
        ASSERT_TRUE(fast) << name;
        EXPECT_EQ(*fast, *generic(bytes)) << name;
        // The six runs pin the shape of the fixtures, so a reader that merged or lost runs would
        // fail even if it agreed with the generic graph.
        EXPECT_EQ(fast->runs().size(), 6u) << name;
    }
}

TEST(DirectTextReader, LeavesShapesItDoesNotKnowToTheGenericGraph) {
    // An NSLink holding an NSURL, a font object of a class it does not
    // know and a date stay as archived: only the generic graph reads them.
    TextAttributes urlLink;
    urlLink.other = {{QStringLiteral("NSLink"),
                      ArchiveValue::object(QStringLiteral("NSURL"), {},
                                           {{QStringLiteral("NS.base"), ArchiveValue(), false},
                                            {QStringLiteral("NS.relative"),
                                             ArchiveValue::string(QStringLiteral("https://a.invalid/")), false}})}};
    TextAttributes oddFont;
    oddFont.other = {{QStringLiteral("NSFont"),
                      ArchiveValue::object(QStringLiteral("QMFont"), {},
                                           {{QStringLiteral("NSName"), ArchiveValue::string(QStringLiteral("X")), false}})}};
    TextAttributes dated;  // an NSDate is archived as an object
    dated.other = {{QStringLiteral("QMWhen"), ArchiveValue::date(12.5)}};
    // For each shape, `direct` declines, yet `unarchiveAttributedText` still gives back the text
    // as written.
    for (const TextAttributes& a : {urlLink, oddFont, dated}) {
        const AttributedText text(QStringLiteral("link"), a);
        const auto bytes = archiveAttributedText(text);
        ASSERT_TRUE(bytes);
        EXPECT_FALSE(direct(*bytes));
        const auto read = unarchiveAttributedText(*bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, text);
    }
    // The root of an archive that is no attributed string.
    EXPECT_FALSE(direct(*archivedData(ArchiveValue::array({ArchiveValue::string(QStringLiteral("x"))}))));
}

TEST(DirectTextReader, DamagedArchivesGiveTheGenericAnswerOrNone) {
    // Every byte of a few archives changed in turn: wherever the direct
    // reader answers, the generic graph answers the same, and neither
    // crashes on references out of range, cycles or wrong kinds.
    std::vector<QByteArray> archives{AppleArchive("NSAttributedString.archive"), AppleArchive("NSMutableAttributedString.archive")};
    const auto texts = variedTexts();
    // Only the attachment text, entry 5, is written in the mutable flavour.
    for (size_t i : {2u, 4u, 5u}) archives.push_back(*archiveAttributedText(texts[i], i == 5));
    int answered = 0, tried = 0;
    for (const QByteArray& original : archives) {
        for (qsizetype at = 0; at < original.size(); ++at) {
            // The masks flip the lowest bit, a low bit, a middle bit, the top bit and all eight
            // bits. Because each mask is nonzero, every trial changes its byte.
            for (unsigned char change : {0x01, 0x02, 0x10, 0x80, 0xFF}) {
                QByteArray bytes = original;
                bytes[at] = char(bytes[at] ^ change);
                ++tried;
                const auto fast = direct(bytes);
                if (!fast) continue;
                ++answered;
                const auto slow = generic(bytes);
                // The generic graph must answer whenever the direct reader does, so the direct
                // reader never accepts more than the graph.
                ASSERT_TRUE(slow) << "byte " << at << " ^ " << int(change);
                ASSERT_EQ(*fast, *slow) << "byte " << at << " ^ " << int(change);
            }
        }
    }
    // Together these two checks show that some damage still reads and some is refused, so both
    // sides of the comparison are exercised.
    EXPECT_GT(answered, 0);
    EXPECT_LT(answered, tried);
}

TEST(DirectTextReader, ObjectsThatReferToAnOuterLevelEndWithoutAnAnswer) {
    // Hand-made archives: the attributes, the string and a font name each
    // naming the root again.
    auto archive = [](const char* stringRef, const char* attributesRef, const char* fontName) {
        // The objects, by index, are: 1 the root, 2 its text, 3 its class, 4 the attributes, 5
        // their class, 6 the key `NSFont`, 7 the font, 8 the font class and 9 its name. The three
        // arguments become the references in the root's `NSString`, the root's `NSAttributes` and
        // the font's `NSName`.
        PlistValue::Array objects{
            PlistValue::string(QStringLiteral("$null")),
            PlistValue::dictionary({{QStringLiteral("NSString"), PlistValue::uid(QByteArray(stringRef).toULongLong())},
                                    {QStringLiteral("NSAttributes"), PlistValue::uid(QByteArray(attributesRef).toULongLong())},
                                    {QStringLiteral("$class"), PlistValue::uid(3)}}),
            PlistValue::string(QStringLiteral("text")),
            PlistValue::dictionary({{QStringLiteral("$classname"), PlistValue::string(QStringLiteral("NSAttributedString"))},
                                    {QStringLiteral("$classes"), PlistValue::array({PlistValue::string(QStringLiteral("NSAttributedString")),
                                                                                   PlistValue::string(QStringLiteral("NSObject"))})}}),
            PlistValue::dictionary({{QStringLiteral("NS.keys"), PlistValue::array({PlistValue::uid(6)})},
                                    {QStringLiteral("NS.objects"), PlistValue::array({PlistValue::uid(7)})},
                                    {QStringLiteral("$class"), PlistValue::uid(5)}}),
            PlistValue::dictionary({{QStringLiteral("$classname"), PlistValue::string(QStringLiteral("NSDictionary"))}}),
            PlistValue::string(QStringLiteral("NSFont")),
            PlistValue::dictionary({{QStringLiteral("NSName"), PlistValue::uid(QByteArray(fontName).toULongLong())},
                                    {QStringLiteral("NSSize"), PlistValue::real(12)},
                                    {QStringLiteral("$class"), PlistValue::uid(8)}}),
            PlistValue::dictionary({{QStringLiteral("$classname"), PlistValue::string(QStringLiteral("NSFont"))}}),
            PlistValue::string(QStringLiteral("Osaka")),
        };
        const PlistValue plist = PlistValue::dictionary(
            {{QStringLiteral("$version"), PlistValue::integer(100000)},
             {QStringLiteral("$archiver"), PlistValue::string(QStringLiteral("NSKeyedArchiver"))},
             {QStringLiteral("$top"), PlistValue::dictionary({{QStringLiteral("root"), PlistValue::uid(1)}})},
             {QStringLiteral("$objects"), PlistValue::array(std::move(objects))}});
        return *writeBinaryPlist(plist);
    };
    // With the references 2, 4 and 9, every reference names an object of the right kind.
    const QByteArray good = archive("2", "4", "9");
    ASSERT_TRUE(direct(good));
    EXPECT_EQ(direct(good)->attributesAt(0).font->name, QStringLiteral("Osaka"));
    EXPECT_EQ(*direct(good), *generic(good));
    // The bad cases make the text name the root, the attributes name the root, the font name the
    // font itself, the font name the root, the attributes name the font object, and the name point
    // to object 99, beyond the ten objects.
    for (const QByteArray& bad : {archive("1", "4", "9"), archive("2", "1", "9"), archive("2", "4", "7"),
                                  archive("2", "4", "1"), archive("2", "7", "9"), archive("2", "4", "99")}) {
        EXPECT_FALSE(direct(bad));
        // For each bad archive, the public read path gives whatever the generic graph gives.
        EXPECT_EQ(unarchiveAttributedText(bad), generic(bad));
    }
}
