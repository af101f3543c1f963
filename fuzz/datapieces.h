#pragma once
// How the data-file targets (datafile, btagfile) take their input. The first
// byte is the harness's: its low two bits pick the kind in page order (btag,
// ckid, wizd, word; the board-tag target has the btag kind only and passes
// over the others), and bit 2 says how the rest is taken:
//  - clear: the rest is the file as it is;
//  - set:   the rest is a list of pieces that the harness turns into a file,
//           so that mutations reach the counts and records behind the
//           cipher: a byte t below 0x80 is a text record of the next t plain
//           bytes (encoded as the writer encodes them), a byte t from 0x80
//           on copies the next t - 0x7f bytes as they are (numbers of the
//           board-tag file, damaged length bytes).
// The file is staged in the scratch folder as "data"; a target that writes
// it back uses "written".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dataeditor/datakind.h"
#include "foundation/enigma.h"
#include "fuzztarget.h"
#include "platform/files.h"

namespace fuzzing {

inline std::string dataFileOfPieces(std::string_view in) {
    const std::string key = Enigma::PrefKey();
    std::string out;
    size_t at = 0;
    while (at < in.size()) {
        const size_t t = static_cast<unsigned char>(in[at++]);
        const size_t n = std::min(t < 0x80 ? t : t - 0x7f, in.size() - at);
        const std::string_view piece = in.substr(at, n);
        at += n;
        if (t >= 0x80) {
            out += piece;
            continue;
        }
        const std::string cipher = Enigma::Encode(piece, key);
        out += static_cast<char>(static_cast<unsigned char>(cipher.size() & 0xff));
        out += cipher;
    }
    return out;
}

struct StagedDataFile {
    dataeditor::DataKind kind;
    platform::FolderItem file;
};

// Nothing for the empty input.
inline std::optional<StagedDataFile> stageDataFile(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return std::nullopt;
    const std::string_view rest = bytes(data + 1, size - 1);
    const std::string file = (data[0] & 4) ? dataFileOfPieces(rest) : std::string(rest);
    return StagedDataFile{dataeditor::kAllKinds[data[0] & 3], platform::FolderItem(writeScratch("data", file))};
}

inline platform::FolderItem writtenDataFile() { return platform::FolderItem(scratchDir() + "/written"); }

inline void check(bool ok) {
    if (!ok) std::abort();
}

} // namespace fuzzing
