// Card documents of the serialized variant, built as the program builds
// them: plain, with the harness's start-up password, and enciphered.
#include "seeds.h"

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "support/carddocbuilder.h"

namespace {

// Four pages: two events, a memo and a link. Each page is a tab-separated header line, then its
// body lines, then a blank line. The second event leaves its last two fields empty and has an
// empty body.
const char* const kCardText =
    "出来事\t2020\t3\t7\t一時停止なし\t完了\t毎月\t繰り上げなし\t予告日数2日\t15\t2020.3.1 / 9:5:0\t2020.3.2 / 18:30:12\n"
    "Budget review\nRoom 2\nBring the figures\n\n"
    "出来事\t1995\t12\t35\t一時停止\t未完了\t毎年末\t繰り上げ日数3日\t予告日数12日\t0\t\t\n\n\n"
    "メモ\tリマインダに表示する\t2020.4.1 / 8:0:0\t\nShopping list\nmilk\n\n"
    "リンク\t/Volumes/Work/plans/agenda.txt\t\t\n/Volumes/Work/plans\n\n";

// Splits the text into pages and writes them with the program's serialized writer, then copies the
// file into the corpus. When the writer fails, no seed is written.
void writeCard(const std::string& folder, const std::string& name, const std::string& text,
               const std::string& password, int64_t cipherMode) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/seed.qmcs";
    if (!testsupport::WriteSerialCardDoc(platform::FolderItem(path), testsupport::SplitCardText(text), password,
                                         cipherMode))
        return;
    std::ifstream in(path, std::ios::binary);
    fuzzing::writeSeed(folder, name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace

QM_FUZZ_SEEDS(cardserial) {
    writeCard(folder, "four pages", kCardText, "", 0);
    // The password only, with no cipher.
    writeCard(folder, "password", kCardText, "fuzz", 0);
    // Cipher mode 1 and no password.
    writeCard(folder, "enciphered", kCardText, "", 1);
    // The smallest page: a memo header with a single title and a single body line.
    writeCard(folder, "one memo", "メモ\nT\nB\n\n", "", 0);
    // Empty text, so the document has no pages.
    writeCard(folder, "empty", "", "", 0);
}
