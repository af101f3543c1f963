// Item styled text: stored style runs become attributed text, picture
// markers become attachments and frame markers links.
#include "boarddoc/boarddb.h"
#include "foundation/attributedstring.h"
#include "foundation/styledtext.h"
#include "platform/yield.h"
#include "support/boarddocbuilder.h"
#include "support/temphome.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>

using namespace BoardItem;
using testsupport::BoardStyleBytes;
using testsupport::PlainRun;

namespace {

Globals::StyleRun styledRun(const std::string& text, bool bold, uint32_t color, int size = 14) {
    Globals::StyleRun r = PlainRun(text, "Helvetica");
    r.bold = bold;
    r.color = color;
    r.size = static_cast<float>(size);
    return r;
}

// A board with one item per body, loaded into key 24.
BoardDB boardWith(const std::vector<std::string>& bodies, const platform::CancelToken* cancel = nullptr) {
    BoardDB b;
    b.pPrefS[BoardDB::pPrefS_FontName] = "osaka";
    // Slot 0 is left empty so that body i lands in item i + 1, matching the one-based keys that
    // attrOf reads; pRIcnt counts that empty slot too.
    b.pRItem.resize(bodies.size() + 1);
    for (size_t i = 0; i < bodies.size(); ++i)
        b.pRItem[i + 1][riStyleData] = CocoaSerialize::Value(bodies[i]);
    b.pRIcnt = static_cast<int64_t>(bodies.size()) + 1;
    b.pCancel = cancel;
    b.LoadContentItemAttr();
    return b;
}

// A null attributed-text handle comes back as an empty text, so tests compare against an empty
// value instead of dereferencing null.
platform::AttributedText attrOf(const BoardDB& b, int64_t k) {
    auto h = b.pRItem[static_cast<size_t>(k)].at(riAttrText).attrText();
    return h ? *h : platform::AttributedText();
}

// Serialises the runs with BoardStyleBytes, giving the stored form that riStyleData holds and the
// loader parses.
std::string bytesOf(std::initializer_list<Globals::StyleRun> runs) {
    Globals::StyledText t;
    t.runs = runs;
    return BoardStyleBytes(t);
}

// The default QUrl::toString form leaves characters such as 写真 and the space readable, so the
// marker carries a decoded file URL unless a test asks for FullyEncoded.
QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

class ItemAttr : public ::testing::Test {
protected:
    testsupport::TempHome home;
    QTemporaryDir dir;
    QString picture;
    // The file name mixes non-ASCII characters and a space, and its bytes are not an image, yet
    // the tests still expect it to become an attachment.
    void SetUp() override {
        picture = dir.filePath(QStringLiteral("写真 1.png"));
        testsupport::writeTestFile(platform::FolderItem(picture.toStdString()), "not really a picture");
    }
};

} // namespace

TEST_F(ItemAttr, ItemWithoutMarkersKeepsItsRunsExactly) {
    const std::string bytes = bytesOf({styledRun("plain ", false, 0), styledRun("bold red", true, 0xFF0000, 18),
                                       PlainRun("日本語", "")});
    BoardDB b = boardWith({bytes});
    // For text without markers the loader's output must equal the plain style conversion of the
    // same bytes with the document font.
    const platform::AttributedText expected = Globals::gStyleSetAlt(bytes, "osaka").toAttributedText();
    EXPECT_EQ(attrOf(b, 1), expected);
    // The runs give 6 + 8 characters, so 日本語 sits at indexes 14 to 16, and index 15, checked next,
    // falls in the run that had no font name.
    EXPECT_EQ(attrOf(b, 1).text(), QStringLiteral("plain bold red日本語"));
    // the run without a font name takes the document's font
    EXPECT_EQ(attrOf(b, 1).attributesAt(15).font->name, QStringLiteral("osaka"));
}

TEST_F(ItemAttr, PictureMarkerBecomesAnAttachmentOfTheNamedFile) {
    const std::string marker = "<img src=\"" + fileUrl(picture).toStdString() + "\">";
    const std::string bytes = bytesOf({styledRun("abc", true, 0x00FF00), PlainRun(marker + "def")});
    BoardDB b = boardWith({bytes});
    const platform::AttributedText a = attrOf(b, 1);
    // The whole marker collapses to one U+FFFC character at index 3, between abc and def.
    EXPECT_EQ(a.text(), QString::fromUtf16(u"abc\uFFFCdef"));
    ASSERT_TRUE(a.attributesAt(3).attachmentPath);
    EXPECT_EQ(*a.attributesAt(3).attachmentPath, picture);
    const platform::AttributedText area = Globals::gStyleSetAlt(bytes, "osaka").toAttributedText();
    EXPECT_EQ(a.attributesAt(0), area.attributesAt(0));   // abc keeps its style
    // Index 4 is d. It is compared with the last character of the plain conversion, which also
    // belongs to the second run.
    EXPECT_EQ(a.attributesAt(4), area.attributesAt(area.length() - 1));  // so does def

    // The percent-encoded form of the URL names the same file.
    const std::string encoded = "<img src=\"" + QUrl::fromLocalFile(picture).toString(QUrl::FullyEncoded).toStdString() + "\">";
    // FullyEncoded percent-encodes the non-ASCII characters and the space. The loader must decode
    // them to reach the same path.
    BoardDB enc = boardWith({bytesOf({PlainRun(encoded)})});
    EXPECT_EQ(attrOf(enc, 1).attributesAt(0).attachmentPath, picture);

    // A folder is accepted as well.
    BoardDB folder = boardWith({bytesOf({PlainRun("<img src=\"" + fileUrl(dir.path()).toStdString() + "\">")})});
    EXPECT_EQ(attrOf(folder, 1).attributesAt(0).attachmentPath, dir.path());

    // So is a symbolic link to the picture, or a link to that link: the
    // attachment keeps the path as written.
    const std::filesystem::path link = std::filesystem::path(dir.path().toStdString()) / "link.png";
    const std::filesystem::path linkToLink = std::filesystem::path(dir.path().toStdString()) / "link2.png";
    // The link is created after the file, and the second link points at the first, so two levels
    // of indirection are checked.
    std::filesystem::create_symlink(picture.toStdString(), link);
    std::filesystem::create_symlink(link, linkToLink);
    for (const auto& path : {link, linkToLink}) {
        const QString written = QString::fromStdString(path.string());
        BoardDB linked = boardWith({bytesOf({PlainRun("<img src=\"" + fileUrl(written).toStdString() + "\">")})});
        EXPECT_EQ(attrOf(linked, 1).attributesAt(0).attachmentPath, written) << path;
    }
}

TEST_F(ItemAttr, PictureSourcesThatNameNoUsableFileVanish) {
    const std::filesystem::path folder(dir.path().toStdString());
    std::filesystem::create_symlink(folder / "missing.png", folder / "dangling.png");
    std::filesystem::create_symlink("/dev/null", folder / "device.png");
    // The pipe case is only meaningful if the FIFO really exists, so its creation is asserted.
    ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "pipe.png", folder / "piped.png");
    auto urlOf = [&](const char* name) { return fileUrl(QString::fromStdString((folder / name).string())).toStdString(); };
    const std::vector<std::string> srcs = {
        urlOf("missing.png"),
        urlOf("dangling.png"),                                      // a link to nothing
        urlOf("device.png"),                                        // a link to a device
        urlOf("pipe.png"),                                          // a pipe would block a reader
        urlOf("piped.png"),                                         // and so would a link to it
        "file:///dev/null",                                         // a device is no file
        "http://example.com/p.png",
        "p.png",
        "",
        fileUrl(picture).toStdString() + "\" width=\"30",  // a further attribute: no such file
    };
    for (const auto& src : srcs) {
        SCOPED_TRACE(src);
        // The marker is written in capitals here. Its removal shows the tag and attribute names
        // match regardless of case.
        BoardDB b = boardWith({bytesOf({PlainRun("abc<IMG SRC=\"" + src + "\">def")})});
        EXPECT_EQ(attrOf(b, 1).text(), QStringLiteral("abcdef"));
        // attrOf is called again for each index, and every character must lack an attachment, not
        // only the former marker position.
        for (qsizetype i = 0; i < attrOf(b, 1).length(); ++i) EXPECT_FALSE(attrOf(b, 1).attributesAt(i).attachmentPath);
    }
}

TEST_F(ItemAttr, FrameMarkerBecomesABlueUnderlinedLink) {
    BoardDB b = boardWith({bytesOf({PlainRun("see <iframe src=\"https://例え.jp/動画\"></iframe>!")})});
    const platform::AttributedText a = attrOf(b, 1);
    EXPECT_EQ(a.text(), QStringLiteral("see https://例え.jp/動画!"));
    // The URL runs from index 4, after "see ", for its full length in UTF-16 units, and each of
    // those characters carries the link attributes.
    for (qsizetype i = 4; i < 4 + QStringLiteral("https://例え.jp/動画").size(); ++i) {
        const auto& at = a.attributesAt(i);
        ASSERT_TRUE(at.link);
        EXPECT_EQ(*at.link, QStringLiteral("https://例え.jp/動画"));
        EXPECT_EQ(at.color, platform::TextColor::blueColor());
        EXPECT_EQ(at.underline, 1);
        EXPECT_FALSE(at.font);
    }
    EXPECT_FALSE(a.attributesAt(0).link);
    EXPECT_FALSE(a.attributesAt(a.length() - 1).link);

    // LoadContentItemAttr3 is called directly on a bare string, giving link text whose link equals
    // the text itself.
    const auto h = b.LoadContentItemAttr3(QStringLiteral("x"));
    EXPECT_EQ(h->text(), QStringLiteral("x"));
    EXPECT_EQ(*h->attributesAt(0).link, QStringLiteral("x"));
}

TEST_F(ItemAttr, MarkersInTextOrderAndAcrossRuns) {
    const std::string img = "<img src=\"" + fileUrl(picture).toStdString() + "\">";
    // A frame, then a picture, with the picture marker split over two runs.
    BoardDB b = boardWith({bytesOf({PlainRun("<iframe src=\"a\"></iframe>"), styledRun(img.substr(0, 7), true, 0),
                                    PlainRun(img.substr(7) + "x")})});
    const platform::AttributedText a = attrOf(b, 1);
    // The frame leaves "a", the picture leaves one attachment character, and x follows with no
    // link.
    EXPECT_EQ(a.text(), QString::fromUtf16(u"a\uFFFCx"));
    EXPECT_TRUE(a.attributesAt(0).link);
    EXPECT_TRUE(a.attributesAt(1).attachmentPath);
    EXPECT_FALSE(a.attributesAt(2).link);
}

TEST_F(ItemAttr, UnclosedMarkerStaysPlainTextAndTheLoadEnds) {
    const std::string text = "before <img src=\"file:///never closed <iframe src=\"x";
    // A second item is loaded after the unclosed one, so reaching it shows that the scan of the
    // first item terminated.
    BoardDB b = boardWith({bytesOf({PlainRun(text)}), bytesOf({PlainRun("next")})});
    EXPECT_EQ(attrOf(b, 1).text(), QString::fromStdString(text));
    EXPECT_EQ(attrOf(b, 2).text(), QStringLiteral("next"));
}

TEST_F(ItemAttr, EmptyAndDamagedStyleDataGiveTextWithoutCrashing) {
    // The inputs are an empty body, two bytes, and nine 0xFF bytes followed by text. The empty
    // body must give an empty text.
    BoardDB b = boardWith({"", std::string("\x01\x00", 2), std::string(9, '\xff') + "font"});
    EXPECT_TRUE(attrOf(b, 1).isEmpty());
    // A fixed seed of 7 makes the 200 random bodies repeatable. Every third body ends in an
    // unclosed picture marker.
    std::mt19937 rng(7);
    std::vector<std::string> bodies;
    for (int i = 0; i < 200; ++i) {
        std::string s(static_cast<size_t>(rng() % 300), '\0');
        for (auto& ch : s) ch = static_cast<char>(rng());
        if (i % 3 == 0) s += "<img src=\"";
        bodies.push_back(s);
    }
    BoardDB r = boardWith(bodies);
    // Every item, however damaged, must still get a non-null attributed text.
    for (int64_t i = 1; i <= 200; ++i) EXPECT_TRUE(r.pRItem[static_cast<size_t>(i)].at(riAttrText).attrText());
}

TEST_F(ItemAttr, CancelDuringTheScanDropsTheRestOfThatItemOnly) {
    platform::CancelToken token;
    // The token is cancelled before the load starts. Item 1 still keeps "a" and its first frame's
    // URL "l", while the item without markers stays whole.
    token.cancel();
    BoardDB b = boardWith({bytesOf({PlainRun("a<iframe src=\"l\"></iframe>b<iframe src=\"m\"></iframe>c")}),
                           bytesOf({PlainRun("no markers")})},
                          &token);
    EXPECT_EQ(attrOf(b, 1).text(), QStringLiteral("al"));
    EXPECT_EQ(attrOf(b, 2).text(), QStringLiteral("no markers"));
}

TEST_F(ItemAttr, MarkerSearchOperationsUseOneBasedPositions) {
    BoardDB b;
    int64_t kind = -1, len = 77;
    const QString t = QStringLiteral("xx<IFRAME src=\"a\"></iframe>");
    // The search starts at position 1, and the '<' of "xx<IFRAME" is found at one-based position
    // 3. Kind 2 is a frame, and len 13 is the length of the opening `<IFRAME src="`.
    EXPECT_EQ(b.LoadContentItemAttr21(1, t, kind, len), 3);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(len, 13);
    int64_t cl = 0;
    // The quote after a is at one-based position 17, since 2 + 13 characters precede a at 16. The
    // closer for kind 2 is `"></iframe>`, 11 long; for kind 1 it is `">`, 2 long.
    EXPECT_EQ(b.LoadContentItemAttr22(1, t, 2, cl), 17);
    EXPECT_EQ(cl, 11);
    EXPECT_EQ(b.LoadContentItemAttr22(1, t, 1, cl), 17);
    EXPECT_EQ(cl, 2);
    len = 5;
    // Starting at 4 is past the only opening. Nothing is found, so the result is 0, kind is reset
    // to 0, and len keeps its value of 5.
    EXPECT_EQ(b.LoadContentItemAttr21(4, t, kind, len), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(len, 5);
}
