/*
 * Assembles classic alias records in big-endian fields (be16) and bookmark data in little-endian
 * fields (le32). Size and offset fields are first written as zero placeholders and patched once
 * the final layout is known. setLe32 does that patching and is exported so tests can corrupt
 * offsets the same way.
 */
#include "support/pathdatabuilder.h"

namespace testsupport {

namespace {

void be16(std::string& s, unsigned v) {
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}
void le32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}

} // namespace

void setLe32(std::string& s, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[pos + i] = char(v >> (8 * i));
}

std::string aliasRecord(int version, const std::vector<AliasTag>& tags) {
    // Four zero bytes come first, then the record size at bytes 4 and 5, patched at the end.
    std::string r(4, '\0');
    be16(r, 0);  // size, set below
    be16(r, unsigned(version));
    be16(r, 1);  // a folder
    if (version == 2) {
        std::string vol = "Macintosh HD";
        r.push_back(char(vol.size()));
        r += vol;
        r.append(27 - vol.size(), '\0');
        // Version 2 stores the volume name as a length byte plus a 27-byte field: 1 + 12
        // characters + 15 zeros. The fixed part is then padded out to 150 bytes; version 3 is
        // padded to 58.
        r.append(150 - r.size(), '\0');
    } else {
        r.append(58 - r.size(), '\0');
    }
    for (const AliasTag& t : tags) {
        be16(r, unsigned(t.tag) & 0xFFFF);
        be16(r, unsigned(t.value.size()));
        r += t.value;
        // Odd-length values get a pad byte so each following tag starts on an even offset.
        if (t.value.size() & 1) r.push_back('\0');
    }
    // Tag 0xFFFF with length 0 ends the tag list.
    be16(r, 0xFFFF);
    be16(r, 0);
    r[4] = char(r.size() >> 8);
    r[5] = char(r.size());
    return r;
}

std::string bookmark(const std::vector<std::string>& components, size_t times) {
    std::string d = "book";
    le32(d, 0);  // total size, set below
    le32(d, 0x10040000);
    le32(d, 48);
    d.append(48 - d.size(), '\0');
    // Item and table offsets count from byte 48, where the first-table offset itself sits.
    const size_t base = 48;
    le32(d, 0);  // offset of the first table, set below
    std::vector<uint32_t> offsets;
    for (const auto& c : components) {
        offsets.push_back(uint32_t(d.size() - base));
        le32(d, uint32_t(c.size()));
        le32(d, 0x0101);
        d += c;
        while (d.size() % 4) d.push_back('\0');
    }
    uint32_t arrayOffset = uint32_t(d.size() - base);
    // The length is in bytes, four per offset: 3 components repeated 2 times gives 24.
    le32(d, uint32_t(offsets.size() * 4 * times));
    le32(d, 0x0601);
    for (size_t t = 0; t < times; ++t)
        for (uint32_t o : offsets) le32(d, o);
    uint32_t tocOffset = uint32_t(d.size() - base);
    le32(d, 20 + 12 - 8);
    le32(d, 0xFFFFFFFEu);
    le32(d, 1);
    le32(d, 0);
    le32(d, 1);
    le32(d, 0x1004);
    le32(d, arrayOffset);
    le32(d, 0);
    // Offsets are patched only now that the table of contents and the total size are known.
    setLe32(d, base, tocOffset);
    setLe32(d, 4, uint32_t(d.size()));
    return d;
}

} // namespace testsupport
