// rsrcCommand's whole run on one file, called as the tool's main() calls it:
// the resource fork from the AppleDouble file beside the source, its map,
// every PICT resource decoded and written as a TIFF file into the output
// folder. A run that succeeds leaves exactly one TIFF file per PICT resource,
// each as large as its picture's frame says; a run that fails leaves nothing.
//
// The first byte says what the rest is: bit 0 clear, the AppleDouble file as
// it is; set, the fork itself, which the harness puts into an AppleDouble
// file.
#include "fuzztarget.h"
#include "toolscratch.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "extraction.h"
#include "pictdecoder.h"
#include "platform/binarystream.h"
#include "resourcemap.h"
#include "tiffwriter.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
    if (!ok) std::abort();
}

// An AppleDouble file with the fork as its only entry.
std::string appleDoubleOf(std::string_view fork) {
    platform::BinaryWriter w;
    w.writeUInt32(0x00051607);
    w.writeUInt32(0x00020000);
    w.writeBytes(std::string(16, '\0'));
    w.writeUInt16(1);
    w.writeUInt32(2);   // resource fork
    w.writeUInt32(38);  // after the header and this entry
    w.writeUInt32(uint32_t(fork.size()));
    w.writeBytes(fork);
    return w.take();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fork the tool read, taken from the staged AppleDouble file the same
// way: first resource fork entry, when it lies inside the file.
std::optional<std::string> stagedFork(const std::string& sidecar) {
    platform::BinaryReader r{std::string_view(sidecar)};
    r.setPosition(24);
    const size_t count = r.readUInt16();
    for (size_t i = 0; i < count && !r.failed(); ++i) {
        const uint32_t id = r.readUInt32();
        const uint64_t offset = r.readUInt32(), length = r.readUInt32();
        if (r.failed()) break;
        if (id != 2) continue;
        if (offset + length > sidecar.size()) return std::nullopt;
        return sidecar.substr(size_t(offset), size_t(length));
    }
    return std::nullopt;
}

void checkWritten(const std::string& sidecar, const fs::path& pictFolder) {
    const std::optional<std::string> fork = stagedFork(sidecar);
    check(fork.has_value());
    const rsrcfork::ResourceList list = rsrcfork::resourcesOfType(*fork, "PICT");
    check(list.ok);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(pictFolder)) {
        (void)e;
        ++files;
    }
    check(files == list.resources.size());
    for (const rsrcfork::Resource& res : list.resources) {
        std::string why;
        const std::optional<QdRect> frame = pict::readFrame(res.data, why);
        check(frame.has_value());
        const fs::path tiffFile = pictFolder / (std::to_string(res.id) + ".tiff");
        const std::string head = tiff::header(frame->width(), frame->height());
        const uint64_t samples = uint64_t(frame->width()) * uint64_t(frame->height()) * 3;
        std::error_code ec;
        check(fs::file_size(tiffFile, ec) == head.size() + samples && !ec);
        check(readFile(tiffFile).substr(0, head.size()) == head);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fs::path& dir = fuzzing::toolScratch();
    const fs::path source = dir / "picture";
    const fs::path out = dir / "out";
    static const bool staged = [&] {
        fuzzing::writeFileOrAbort(source.string(), "");
        fs::create_directories(out);
        return true;
    }();
    (void)staged;

    const std::string_view rest = fuzzing::bytes(data + 1, size - 1);
    const std::string sidecar = (data[0] & 1) ? appleDoubleOf(rest) : std::string(rest);
    fuzzing::writeFileOrAbort((dir / "._picture").string(), sidecar);

    const Outcome o = extractResources(source.string(), out.string(), "PICT");
    const fs::path pictFolder = out / "PICT";
    if (o.code == ExitCode::Ok) {
        checkWritten(sidecar, pictFolder);
    } else {
        check(!o.message.empty());
        check(!fs::exists(pictFolder));
    }
    fs::remove_all(pictFolder);
    return 0;
}
