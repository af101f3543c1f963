#pragma once
// The serialized card documents the main road is measured on, 10,000 pages
// each:
//   sample      the sample notebook's large card (make-sample-notebook
//               --pages 10000): events and memos in turn, two runs a page
//   styledRuns  the archive benchmark's card: four styled runs a page,
//               every key of a page set
//   plain       the sample card written without uniquing: every key and
//               value an object of its own, in the outer archive and in
//               every page's text archive
// and the pages of the styled-runs card (tests/support/styledcard.h).
#include <QByteArray>
#include <QString>

#include "carddoc/carddb.h"
#include "foundation/cocoaserialize.h"
#include "platform/files.h"
#include "samplenotebook.h"
#include "support/plainarchiver.h"
#include "support/styledcard.h"

#include <map>
#include <string>
#include <vector>

namespace benchdocs {

constexpr int kPages = 10000;

// The first `count` styled pages (made once per count).
inline const std::vector<CocoaSerialize::Record>& styledPages(size_t count = kPages) {
    static std::map<size_t, std::vector<CocoaSerialize::Record>> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, testsupport::StyledCardPages(count)).first;
    return it->second;
}

inline CocoaSerialize cardWriter(const std::vector<CocoaSerialize::Record>& pages, int mode) {
    return testsupport::StyledCardWriter(pages, mode);
}

inline bool writeSample(const std::string& path) { return samplenotebook::WriteLargeCard(path, kPages); }

inline bool writeStyledRuns(const std::string& path) {
    return cardWriter(styledPages(), 0).SaveData(path, false, std::nullopt);
}

inline bool writePlain(const std::string& path) {
    if (!writeSample(path)) return false;
    const std::optional<std::string> written = platform::readFile(platform::FolderItem(path));
    if (!written) return false;
    const std::optional<QByteArray> plain =
        testsupport::RewriteWithoutUniquing(QByteArray(written->data(), qsizetype(written->size())));
    return plain && platform::writeFileAtomic(platform::FolderItem(path), plain->toStdString());
}

struct Document {
    const char* name;
    bool (*write)(const std::string& path);
};

inline constexpr Document kDocuments[] = {
    {"sample", writeSample},
    {"styledRuns", writeStyledRuns},
    {"plain", writePlain},
};

} // namespace benchdocs
