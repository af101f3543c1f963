// Seeds of the keyed-archive target: archives of our writer (value graphs,
// serialized card and board documents, clear and enciphered) and Apple's.
#include "seeds.h"

#include <QFile>

#include "platform/keyedarchive.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/temphome.h"

using platform::ArchiveValue;

namespace fuzzing {
void writeAppleArchives(const std::string& folder, const char* pattern);
}

namespace {

// Archives root with the program's own keyed-archive writer and stores the bytes as a seed.
void writeArchive(const std::string& folder, const std::string& name, const ArchiveValue& root) {
    const QByteArray bytes = *platform::archivedData(root);
    fuzzing::writeSeed(folder, name, std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Copies a written document into the corpus. A file that cannot be opened yields no seed.
void writeFile(const std::string& folder, const std::string& name, const platform::FolderItem& file) {
    QFile f(QString::fromStdString(file.nativePath()));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();
    fuzzing::writeSeed(folder, name, std::string_view(bytes.constData(), size_t(bytes.size())));
}

} // namespace

QM_FUZZ_SEEDS(keyedarchive) {
    // Placed twice in one array below, so the archive refers to one object from two places.
    const ArchiveValue shared = ArchiveValue::mutableDictionary({{ArchiveValue::fromUtf8("0"), ArchiveValue::fromUtf8("1")}});
    // One root that holds mutable and immutable arrays, numbers, a boolean, a dictionary keyed by
    // an integer with a null value, data, a string, a date, and an object with a class name and
    // two fields.
    writeArchive(folder, "values.archive",
                 ArchiveValue::mutableArray({
                     ArchiveValue::mutableArray({ArchiveValue::fromUtf8("name"), ArchiveValue::fromUtf8("pw")}),
                     ArchiveValue::array({ArchiveValue::integer(1), ArchiveValue::real(2.5), ArchiveValue::boolean(true)}),
                     ArchiveValue::mutableArray({shared, shared}),
                     ArchiveValue::dictionary({{ArchiveValue::integer(1), ArchiveValue::null()}}),
                     ArchiveValue::data(QByteArray("bytes"), true),
                     ArchiveValue::string(QStringLiteral("mutable"), true),
                     ArchiveValue::date(1.0e9),
                     ArchiveValue::object(QStringLiteral("NSURL"), {},
                                          {{QStringLiteral("NS.relative"), ArchiveValue::fromUtf8("file:///x"), false},
                                           {QStringLiteral("NS.flag"), ArchiveValue::integer(3), true}}),
                 }));
    // The smallest case: the root itself is a string.
    writeArchive(folder, "string.archive", ArchiveValue::fromUtf8("root"));

    // A temporary home folder where the writers below put their documents.
    testsupport::TempHome home;
    // One event page with a styled body. The card documents below hold it twice.
    const testsupport::CardTextPage page{"出来事\t2024\t1\t2", "title",
                                         testsupport::SampleStyledBody("body ", "bold").toAttributedText()};
    // Mode 0 writes a clear document with no password. Mode 1 writes a document with password
    // "pw", enciphered with mode 1.
    for (int64_t mode : {0, 1}) {
        const platform::FolderItem card = home.home().child("card" + std::to_string(mode) + ".qmcs");
        // The document is copied only when the writer succeeds, so a failed write leaves one seed
        // fewer and no error.
        if (testsupport::WriteSerialCardDoc(card, {page, page}, mode ? "pw" : "", mode))
            writeFile(folder, "card-mode" + std::to_string(mode) + ".qmcs", card);
        const platform::FolderItem board = home.home().child("board" + std::to_string(mode) + ".qmbs");
        // For boards, the cipher mode and the pass flag both follow the mode, so mode 1 is
        // enciphered and has a password.
        if (testsupport::WriteSerialBoard(board, {{2024, 1, 2, "x"}, {2024, 2, 3, "y"}}, mode, mode, mode ? "pw" : ""))
            writeFile(folder, "board-mode" + std::to_string(mode) + ".qmbs", board);
    }

    // "*" takes every Apple archive, where the attributed-text seeds take only the attributed
    // strings.
    fuzzing::writeAppleArchives(folder, "*");
}
