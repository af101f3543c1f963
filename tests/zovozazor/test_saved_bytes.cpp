// Documents are saved byte for byte as they always were: the serialized
// documents of the sample notebook, a card of styled pages and a board
// whose weekly items share one description (both in both cipher modes),
// and the generic archive of a graph holding every kind of value. Each
// output's SHA-256 stands here as the writers made it; a writer that
// changes how it works must still give these bytes.
#include "../../tools/make-sample-notebook/samplenotebook.h"

#include "boarddoc/boarddb.h"
#include "platform/attributedtext.h"
#include "platform/files.h"
#include "platform/keyedarchive.h"
#include "support/styledcard.h"
#include "support/temphome.h"

#include <QCryptographicHash>
#include <QDate>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using platform::ArchiveValue;

// Returns the digest as lowercase hex, the same form as the strings in the cases table.
std::string sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// A missing or unreadable file gives an empty string, which the test's non-empty assertion then
// reports.
std::string fileBytes(const std::filesystem::path& p) { return platform::readFile(platform::FolderItem(p)).value_or(""); }

// The mode is part of the file name, so the plain and enciphered saves do not overwrite each
// other; a failed save gives an empty string.
std::string styledCard(const std::filesystem::path& folder, int64_t mode) {
    const std::string path = (folder / ("styled" + std::to_string(mode) + ".qmcs")).string();
    if (!testsupport::StyledCardWriter(testsupport::StyledCardPages(300), mode).SaveData(path, false, std::nullopt))
        return {};
    return fileBytes(path);
}

// A weekly event through 1996 sharing one description, and dated items of
// their own with tags.
std::string weeklyBoard(const std::filesystem::path& folder, int64_t mode) {
    // Weekly items run from Monday 2 January 1995 until the date passes 1996: 52 Mondays in 1995
    // and 53 in 1996, so 105 items share one description.
    BoardDB b;
    b.InitAppBclassEx();
    // The cipher mode must be set before SaveBDBclass for the two saves to differ.
    b.pPref[BoardDB::pPref_CipherMode] = mode;
    const platform::AttributedText description(QString::fromUtf8("毎週の定例会議。\n議題は前日までに。"));
    for (QDate d(1995, 1, 2); d.year() <= 1996; d = d.addDays(7)) b.AddRDB(d.year(), d.month(), d.day(), description, "定例");
    for (int day = 1; day <= 28; ++day)
        b.AddRDB(1997, 2, day, platform::AttributedText(QStringLiteral("Day %1").arg(day)), day % 2 ? "" : "偶数");
    // pDoc must name the target before SaveBDBclass; a failed save gives an empty string.
    b.pDoc = platform::FolderItem(folder / ("weekly" + std::to_string(mode) + ".qmbs"));
    return b.SaveBDBclass() ? fileBytes(b.pDoc.path()) : std::string();
}

// Every kind of value, containers shared and nested.
std::string genericArchive() {
    platform::AttributedText text(QString::fromUtf8("本文 text"));
    platform::TextAttributes bold;
    platform::TextFont font;
    font.name = QStringLiteral("Osaka");
    font.size = 14;
    font.bold = true;
    bold.font = font;
    // Bold Osaka 14 covers only the first two characters (本文), so the text has both styled and
    // unstyled runs.
    text.setAttributes(0, 2, bold);
    // The same dictionary appears twice in the root array and again as the object's "ref" field,
    // so the archive must write one container referenced from several places.
    const ArchiveValue shared = ArchiveValue::mutableDictionary({{ArchiveValue::string(QStringLiteral("k")), ArchiveValue::integer(-5)}});
    const ArchiveValue root = ArchiveValue::mutableArray({
        ArchiveValue::null(), ArchiveValue::boolean(true), ArchiveValue::integer(100000), ArchiveValue::integer(1LL << 40),
        ArchiveValue::real(2.5), ArchiveValue::string(QStringLiteral("plain")), ArchiveValue::string(QString::fromUtf8("可変"), true),
        ArchiveValue::data(QByteArray("\x00\x01", 2)), ArchiveValue::data(QByteArray("bytes"), true), ArchiveValue::date(5.5e8),
        shared, shared, ArchiveValue::array({ArchiveValue::string(QStringLiteral("plain")), ArchiveValue()}),
        ArchiveValue::dictionary({{ArchiveValue::integer(7), ArchiveValue::string(QStringLiteral("seven"))}}),
        ArchiveValue::attributedText(text), ArchiveValue::attributedText(text, true),
        ArchiveValue::object(QStringLiteral("QMThing"), {}, {{QStringLiteral("$odd"), ArchiveValue::integer(3), true},
                                                               {QStringLiteral("list"), ArchiveValue::array({ArchiveValue::real(1)}), true},
                                                               {QStringLiteral("ref"), shared, false}}),
    });
    // A failed archive gives an empty string, which the test's assertion reports.
    const std::optional<QByteArray> bytes = platform::archivedData(root);
    return bytes ? bytes->toStdString() : std::string();
}

} // namespace

TEST(SavedBytes, DocumentsAreWrittenAsTheyAlwaysWere) {
    testsupport::TempHome home;
    const std::filesystem::path folder = home.path();
    ASSERT_TRUE(samplenotebook::WriteSampleNotebook(home.path(), 300).ok);
    const std::filesystem::path documents = folder / samplenotebook::kDocumentsFolder;
    const struct {
        std::string what;
        std::function<std::string()> bytes;
        const char* sha256;
    } cases[] = {
        {"sample card", [&] { return fileBytes(documents / samplenotebook::kSerialCard); },
         "022c738686e7dd13018da5c6d1e8e64fa169635036b7b02f80d4b78428d3008c"},
        {"sample password card", [&] { return fileBytes(documents / samplenotebook::kPasswordCard); },
         "86a5da2e6e8748def7b94db7b19dac95869b264f4bac62c9a1194f0c12c79245"},
        {"sample board", [&] { return fileBytes(documents / samplenotebook::kSerialBoard); },
         "36bbe2c62fbb81651e9eb1446462dd59724565eb1a125defd6cf33aa7d22a315"},
        {"sample folder board", [&] { return fileBytes(documents / samplenotebook::kSubFolder / samplenotebook::kSubFolderBoard); },
         "dd07bcb0bd540d7d79b07c5fca58a33ce103d9380a92914a9d72dda17bb54fd3"},
        {"sample large card", [&] { return fileBytes(documents / samplenotebook::kLargeCard); },
         "28d6406fb64d7e2e0d8ea0ebf328cc4391081bcd0d90c9c2f385eaf244e03a16"},
        {"styled card", [&] { return styledCard(folder, 0); },
         "cf89f6f58cbcce5c19804061bb2a49d08fdd402e723ad62ea3d6dfa185001d59"},
        {"styled card enciphered", [&] { return styledCard(folder, 1); },
         "4780514e87385fa47f63cd8f82edd3fadfca2b988ef603d11252c70284e22890"},
        {"weekly board", [&] { return weeklyBoard(folder, 0); },
         "1ce7c45fb8773cc6fe727cafcf724be38ccfa7ac4933a0b4f29dd03074b6d742"},
        {"weekly board enciphered", [&] { return weeklyBoard(folder, 1); },
         "6a5d6fde5dc5893ec35e6145a84880dccde2f5be8e7907bd03be01e01862199e"},
        {"generic archive", genericArchive,
         "2d2e091eb33ab3395f992b54ae6912f7fbba1e34754aefa78d6fb18128206690"},
    };
    // Each case writes its bytes only when called; emptiness is asserted before hashing, so a
    // failed write shows as such and not as a digest mismatch.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.bytes();
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(sha256(bytes), c.sha256);
    }
}
