// Board-tag files of both forms, from the data-file builder. The first byte
// is the target's (fuzz/datapieces.h): 0, the file as it is; 4, the same
// kind of contents as plain pieces.
#include "seeds.h"
#include "support/datafilebuilder.h"

#include <string>

QM_FUZZ_SEEDS(btagfile) {
    using namespace testsupport;
    auto seed = [&](const std::string& name, char mode, const std::string& bytes) {
        fuzzing::writeSeed(folder, name, std::string(1, mode) + bytes);
    };
    seed("current", 0, BtagFile({{"tag", std::nullopt}, {"", FramedIcon(0xFF0000, 0x000000)}, {"タグ", std::nullopt}}));
    seed("current-icons-only", 0, BtagFile({{"", FramedIcon(0x00FF00, 0xFFFFFF)}, {"", FramedIcon(0, 0x123456)}}));
    seed("old", 0, OldBtagFile({"tag", "", "タグ", ""}));
    // Header, Int32 rows - 1, the flags, the two text records.
    const std::string piecesOf = std::string(1, 5) + "btag3" + char(0x83) + Int32Bytes(1) + char(0x83) + Int16Bytes(0) +
                                 Int16Bytes(0) + std::string(1, 1) + "a" + std::string(1, 1) + "b";
    seed("pieces", 4, piecesOf);
}
