// Board documents of the serialized variant, built as the program builds
// them: plain, with the harness's start-up password, and enciphered.
#include "seeds.h"

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "support/boarddocbuilder.h"

namespace {

using Days = std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>;

// Writes a board through the program's own serialized writer and copies the file into the corpus.
// When the writer fails, no seed is written.
void writeBoard(const std::string& folder, const std::string& name, const Days& days, int64_t cipherMode,
                int64_t passFlag, const std::string& password) {
    // The temporary folder and its file are removed when dir leaves scope, after the bytes are
    // read.
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/seed.qmbs";
    if (!testsupport::WriteSerialBoard(platform::FolderItem(path), days, cipherMode, passFlag, password)) return;
    std::ifstream in(path, std::ios::binary);
    fuzzing::writeSeed(folder, name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace

QM_FUZZ_SEEDS(boardserial) {
    // Each tuple is year, month, day and text. The days span 1995 to 2039, and one text holds a
    // line break.
    const Days days = {{2020, 1, 1, "新年"}, {2020, 3, 20, "春分\n二行目"}, {1995, 1, 1, "first"}, {2039, 12, 31, "last"}};
    writeBoard(folder, "four items", days, 0, 0, "");
    // Pass flag 1 with the start-up password "fuzz".
    writeBoard(folder, "password", days, 0, 1, "fuzz");
    // Cipher mode 1 gives the enciphered form.
    writeBoard(folder, "enciphered", days, 1, 0, "");
    // 30 February is not a real date.
    writeBoard(folder, "one item", {{2024, 2, 30, "x"}}, 0, 0, "");
    writeBoard(folder, "empty", {}, 0, 0, "");
}
