// Seeds of the attributed-text target: the nested archives the serialized
// documents hold for a page's or an item's text, and Apple's attributed
// strings.
#include "seeds.h"

#include "foundation/cocoaserialize.h"
#include "foundation/styledtext.h"
#include "platform/attributedtext.h"
#include "support/carddocbuilder.h"

namespace fuzzing {
// The keyed-archive seeds share this writer. They pass "*" where this file passes a name pattern.
void writeAppleArchives(const std::string& folder, const char* pattern);
}

namespace {

void writeText(const std::string& folder, const std::string& name, const platform::AttributedText& text) {
    // Each text goes through the same nested-archive encoder as a document's text, as a shared
    // pointer to a copy, with flag 0.
    const QByteArray bytes = CocoaSerialize::EncodeNSData(std::make_shared<platform::AttributedText>(text), 0);
    fuzzing::writeSeed(folder, name, std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

QM_FUZZ_SEEDS(attributedtext) {
    // An empty text, so the reader meets an archive with no runs.
    writeText(folder, "empty.archive", platform::AttributedText());
    writeText(folder, "plain.archive", platform::AttributedText(QStringLiteral("plain text")));
    writeText(folder, "two-runs.archive", testsupport::SampleStyledBody("本文 ", "太字").toAttributedText());

    // One attribute set that fills the font, underline, colour, paragraph style and link. It also
    // holds one attribute outside those fields, kept in other.
    platform::TextAttributes every;
    every.font = platform::TextFont{QStringLiteral("Hiragino"), 13.5, true, true};
    every.underline = 1;
    every.color = platform::TextColor{0.25, 0.5, 0.75, 0.5};
    every.paragraphStyle = platform::ParagraphStyle{3};
    every.link = QStringLiteral("https://example.invalid/");
    every.other.push_back({QStringLiteral("NSKern"), platform::ArchiveValue::real(1.5)});
    platform::AttributedText mixed(QStringLiteral("every attribute "), every);
    // An attachment follows the styled run, so the text mixes runs with an attached file.
    mixed.append(platform::AttributedText::attachment(QStringLiteral("/tmp/picture.png")));
    platform::TextAttributes grey;
    grey.color = platform::TextColor{0.5, 0.5, 0.5, 1.0};
    // Twenty rounds add 40 one-letter runs, which alternate between the grey set and the full set.
    // The same attributes therefore recur many times in one archive.
    for (int i = 0; i < 20; ++i) {
        mixed.append(platform::AttributedText(QStringLiteral("a"), grey));
        mixed.append(platform::AttributedText(QStringLiteral("b"), every));
    }
    writeText(folder, "every-attribute.archive", mixed);

    // Encoding a null pointer gives an archive with no text object in it.
    const QByteArray nilArchive = CocoaSerialize::EncodeNSData(nullptr, 0);
    fuzzing::writeSeed(folder, "nil.archive", std::string_view(nilArchive.constData(), size_t(nilArchive.size())));

    fuzzing::writeAppleArchives(folder, "*AttributedString.archive");
}
