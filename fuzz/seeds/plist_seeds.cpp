// Seeds of the property-list target: binary plists from our writer (plain
// values, keyed archives, a serialized card document), Apple's archives from
// the shared fixtures, and XML plists.
#include "seeds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/attributedtext.h"
#include "platform/bplist.h"
#include "platform/keyedarchive.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"

using platform::PlistValue;

namespace {

// Wraps the array's bytes without copying, so the view is only good while the array lives; each
// call below passes a temporary that lasts to the end of the `writeSeed` call.
std::string_view view(const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); }

// Builds one dictionary holding nulls, booleans, signed and unsigned integer extremes (INT64_MIN,
// UINT64_MAX), a real, a date, raw data, ASCII and non-ASCII strings, a UID and nested arrays.
PlistValue everyType() {
    // The same dictionary goes twice into "array", so the written plist carries repeated equal
    // objects next to an empty array.
    const PlistValue shared = PlistValue::dictionary({{"k", PlistValue::string("shared")}});
    return PlistValue::dictionary({
        {"null", PlistValue::null()},
        {"yes", PlistValue::boolean(true)},
        {"small", PlistValue::integer(7)},
        {"negative", PlistValue::integer(-1)},
        {"wide", PlistValue::integer(INT64_MIN)},
        {"big", PlistValue::unsignedInteger(UINT64_MAX)},
        {"real", PlistValue::real(0.5)},
        {"date", PlistValue::date(600000000.0)},
        {"data", PlistValue::data(QByteArray("\x00\x01\xff", 3))},
        {"ascii", PlistValue::string("text")},
        {"utf16", PlistValue::string(QString::fromUtf8("日本語のテキスト"))},
        {"uid", PlistValue::uid(3)},
        {"array", PlistValue::array({shared, shared, PlistValue::array({})})},
    });
}

// Two XML plists. The first has entity and character references, an integer beyond the signed
// 64-bit range, a date, base64 data, both booleans, empty containers and a CF$UID dictionary. The
// second has a hexadecimal integer, nan, -inf and an empty string.
const char* const kXml[] = {
    R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>string</key><string>a &amp; b &lt; &#x65E5;</string>
	<key>integer</key><integer>-42</integer>
	<key>big</key><integer>18446744073709551615</integer>
	<key>real</key><real>3.25</real>
	<key>date</key><date>2024-01-02T03:04:05Z</date>
	<key>data</key><data>AAEC/w==</data>
	<key>true</key><true/>
	<key>false</key><false/>
	<key>array</key><array><string>x</string><array/><dict/></array>
	<key>uid</key><dict><key>CF$UID</key><integer>1</integer></dict>
</dict>
</plist>
)",
    R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><integer>0x10</integer><real>nan</real><real>-inf</real><string></string></array></plist>
)",
};

} // namespace

namespace fuzzing {

// Apple's own archives (the files of the shared fixtures matching pattern),
// read where the tests read them; the keyed-archive and attributed-text seeds
// use them too.
void writeAppleArchives(const std::string& folder, const char* pattern) {
    // `QM_SHARED_DIR` is a string literal joined at compile time, so the fixture folder is fixed
    // when the seeds tool is built.
    const QDir fixtures(QString::fromUtf8(QM_SHARED_DIR "/fixtures/apple-archives"));
    // `QDir::Files` lists only files, so subfolders matching the pattern are skipped.
    for (const QFileInfo& info : fixtures.entryInfoList({QString::fromLatin1(pattern)}, QDir::Files)) {
        // Markdown files in the fixture folder are not archives and are left out of the corpus.
        if (info.suffix() == QLatin1String("md")) continue;
        QFile f(info.filePath());
        // A file that fails to open is skipped without notice. The "apple-" prefix keeps these
        // names apart from the writer's own seeds in the same folder.
        if (f.open(QIODevice::ReadOnly)) writeSeed(folder, "apple-" + info.fileName().toStdString(), view(f.readAll()));
    }
}

} // namespace fuzzing

QM_FUZZ_SEEDS(plist) {
    // The result of `writeBinaryPlist` is dereferenced without a check, so these values must all
    // be ones the writer accepts.
    fuzzing::writeSeed(folder, "every-type.bplist", view(*platform::writeBinaryPlist(everyType())));
    fuzzing::writeSeed(folder, "empty-array.bplist", view(*platform::writeBinaryPlist(PlistValue::array({}))));
    fuzzing::writeSeed(folder, "string.bplist", view(*platform::writeBinaryPlist(PlistValue::string("root"))));

    // 300 integers plus the array make 301 distinct objects, more than a one-byte object reference
    // can index (255). The writer therefore needs wider references, as the seed name says.
    PlistValue::Array many;
    for (int i = 0; i < 300; ++i) many.push_back(PlistValue::integer(i * 1000));
    fuzzing::writeSeed(folder, "two-byte-refs.bplist", view(*platform::writeBinaryPlist(PlistValue::array(many))));

    // The first run is unstyled and the appended " bold" run carries a font, so the archive holds
    // two differing runs.
    platform::AttributedText text(QStringLiteral("styled"));
    text.append(platform::AttributedText(QStringLiteral(" bold"), [] {
        platform::TextAttributes a;
        a.font = platform::TextFont{QStringLiteral("Osaka"), 14, true, false};
        return a;
    }()));
    fuzzing::writeSeed(folder, "attributed.archive", view(*platform::archiveAttributedText(text, true)));
    // A keyed archive of a mutable array mixing a string, an integer and a nested mutable
    // dictionary with a real value.
    fuzzing::writeSeed(folder, "archive.archive",
                       view(*platform::archivedData(platform::ArchiveValue::mutableArray(
                           {platform::ArchiveValue::fromUtf8("a"), platform::ArchiveValue::integer(5),
                            platform::ArchiveValue::mutableDictionary(
                                {{platform::ArchiveValue::fromUtf8("k"), platform::ArchiveValue::real(1.5)}})}))));

    // Each XML text is passed as a NUL-terminated string, so it is written without its terminator.
    for (size_t i = 0; i < std::size(kXml); ++i)
        fuzzing::writeSeed(folder, "xml-" + std::to_string(i) + ".plist", kXml[i]);

    {
        // The braces bound `TempHome`, so the card file is read into a seed before the temporary
        // home is torn down.
        testsupport::TempHome home;
        const platform::FolderItem doc = home.home().child("doc.qmcs");
        // The first field holds tab-separated parts; the body comes from the same styled sample
        // the styled-text seeds use.
        testsupport::CardTextPage page{"出来事\t2024\t1\t2", "title",
                                       testsupport::SampleStyledBody("body ", "bold").toAttributedText()};
        // When writing the card document fails, no card seed is produced and the remaining seeds
        // still follow.
        if (testsupport::WriteSerialCardDoc(doc, {page}, "pw", 1)) {
            QFile f(QString::fromStdString(doc.nativePath()));
            if (f.open(QIODevice::ReadOnly)) fuzzing::writeSeed(folder, "card.qmcs", view(f.readAll()));
        }
    }

    // "*" takes every fixture file except the Markdown ones.
    fuzzing::writeAppleArchives(folder, "*");
}
