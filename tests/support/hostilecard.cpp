/*
 * Writes a real one-page memo card through CocoaSerialize, unarchives it into an ArchiveValue
 * tree, replaces its page list and page-count preference, and archives it again.
 * WriteSharedTitleCard gives every page its own dictionary holding one shared title value.
 * WriteRepeatedPageCard lists one titled page value many times, then edits the resulting binary
 * plist directly to append an object that nothing refers to. Both return false when any step
 * yields no data or the write fails.
 */
#include "support/hostilecard.h"

#include "carddoc/carddb.h"
#include "foundation/cocoaserialize.h"
#include "platform/bplist.h"
#include "platform/files.h"
#include "platform/keyedarchive.h"
#include "support/carddocbuilder.h"

#include <QString>

namespace testsupport {

namespace {

using platform::ArchiveValue;

// These are positions in the unarchived top-level array, following the order of the Add calls in
// onePageCard with the header at 0.
constexpr int kPrefElement = 1;
constexpr int kPagesElement = 4;

// A one-page memo card as the program writes it, read back as values.
ArchiveValue onePageCard() {
    CardDB doc;
    BuildCardDoc(doc, {{"メモ\tリマインダに表示する\t2024.1.1 / 9:0:0\t", "題", platform::AttributedText(QStringLiteral("本文"))}});
    CocoaSerialize cs;
    cs.AddHeader("ver2", "");
    cs.AddArrayInteger(doc.pPref);
    cs.AddArrayInteger(doc.pPref2);
    cs.AddArrayString(doc.pPrefS);
    cs.AddDictionaryCard(doc.pPage, 0);
    const std::optional<QByteArray> bytes = cs.ArchiveData();
    // A failed serialization gives an empty ArchiveValue, which the writers reject through their
    // element count check.
    if (!bytes) return {};
    return platform::unarchive(*bytes).value_or(ArchiveValue());
}

// The result is `chars` copies of one character, so titleChars 1000 gives a 1000-character title.
QString title(int64_t chars) { return QString(qsizetype(chars), QChar(u'題')); }

// The card with its pages replaced by `pages` and its page count set to
// `count`.
ArchiveValue withPages(const ArchiveValue& card, ArchiveValue::Items pages, int64_t count) {
    ArchiveValue::Items elements = card.items();
    ArchiveValue::Items pref = elements[kPrefElement].items();
    // The page-count preference is overwritten so that it matches the length of the new page list.
    pref[CardDB::pPref_PageCount] = ArchiveValue::integer(count);
    elements[kPrefElement] = ArchiveValue::mutableArray(std::move(pref));
    elements[kPagesElement] = ArchiveValue::mutableArray(std::move(pages));
    return ArchiveValue::mutableArray(std::move(elements));
}

ArchiveValue titled(ArchiveValue page, const ArchiveValue& text) {
    // The page arrives by value, so the title under key "43" never touches the card it was taken
    // from.
    page.insert(ArchiveValue::string(QStringLiteral("43")), text);
    return page;
}

} // namespace

bool WriteSharedTitleCard(const std::string& path, int64_t pages, int64_t titleChars) {
    const ArchiveValue card = onePageCard();
    // Fewer than five elements means onePageCard produced nothing usable, so no file is written.
    if (card.count() <= kPagesElement) return false;
    const ArchiveValue page = card.at(kPagesElement).at(0);
    const ArchiveValue shared = ArchiveValue::string(title(titleChars));
    ArchiveValue::Items list;
    list.reserve(size_t(pages));
    // A dictionary of its own per page, each naming the one text.
    for (int64_t i = 0; i < pages; ++i) list.push_back(titled(page, shared));
    const std::optional<QByteArray> bytes = platform::archivedData(withPages(card, std::move(list), pages));
    return bytes && platform::writeFileAtomic(platform::FolderItem(path), bytes->toStdString());
}

bool WriteRepeatedPageCard(const std::string& path, int64_t references, int64_t titleChars, int64_t paddingBytes) {
    const ArchiveValue card = onePageCard();
    if (card.count() <= kPagesElement) return false;
    const ArchiveValue page = titled(card.at(kPagesElement).at(0), ArchiveValue::string(title(titleChars)));
    // One dictionary, written once, named by every entry of the list.
    const std::optional<QByteArray> archive =
        platform::archivedData(withPages(card, ArchiveValue::Items(size_t(references), page), references));
    if (!archive) return false;
    // An empty result from WithUnnamedPadding signals failure, which the next line checks.
    const QByteArray bytes = WithUnnamedPadding(*archive, paddingBytes);
    return !bytes.isEmpty() && platform::writeFileAtomic(platform::FolderItem(path), bytes.toStdString());
}

QByteArray WithUnnamedPadding(const QByteArray& archive, int64_t bytes) {
    const std::optional<platform::PlistValue> plist = platform::readPlist(archive);
    // Input that is not a plist, or a plist with no "$objects" entry, yields an empty array
    // meaning failure.
    if (!plist || !plist->find(u"$objects")) return {};
    platform::PlistValue::Dictionary top = plist->dictionaryEntries();
    for (auto& [key, value] : top)
        if (key == QLatin1String("$objects")) {
            platform::PlistValue::Array objects = value.arrayItems();
            // The padding goes at the end of $objects so no existing object moves. Its `bytes` 'p'
            // characters are therefore reachable from no reference.
            objects.push_back(platform::PlistValue::data(QByteArray(qsizetype(bytes), 'p')));
            value = platform::PlistValue::array(std::move(objects));
        }
    // If writing the binary plist fails, the result is an empty array as well.
    return platform::writeBinaryPlist(platform::PlistValue::dictionary(std::move(top))).value_or(QByteArray());
}

} // namespace testsupport
