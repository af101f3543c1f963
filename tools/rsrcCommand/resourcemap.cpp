#include "resourcemap.h"

#include "platform/binarystream.h"

#include <set>

namespace rsrcfork {

namespace {

constexpr size_t kForkHeader = 16;
constexpr size_t kMapHeader = 28;     // copy of the fork header, handle, file ref, attributes, two offsets
constexpr size_t kTypeEntry = 8;      // type, count - 1, reference list offset
constexpr size_t kReferenceEntry = 12;  // id, name offset, attributes and 24-bit data offset, handle

struct Areas {
    std::string_view data;
    std::string_view map;
};

ResourceList refuse(const std::string& why) { return {false, {}, why}; }

bool readAreas(std::string_view fork, Areas& a, std::string& why) {
    platform::BinaryReader r(fork);
    uint64_t dataOffset = r.readUInt32(), mapOffset = r.readUInt32();
    uint64_t dataLength = r.readUInt32(), mapLength = r.readUInt32();
    if (r.failed())
        why = "resource fork header cut short";
    else if (dataOffset + dataLength > fork.size())
        why = "resource data outside the fork";
    else if (mapOffset + mapLength > fork.size() || mapOffset < kForkHeader)
        why = "resource map outside the fork";
    else if (mapLength < kMapHeader + 2)
        why = "resource map too short";
    else {
        a.data = fork.substr(size_t(dataOffset), size_t(dataLength));
        a.map = fork.substr(size_t(mapOffset), size_t(mapLength));
        return true;
    }
    return false;
}

// The data of the resource whose 24-bit offset into the data area is given.
bool resourceData(std::string_view dataArea, uint32_t offset, std::string_view& out) {
    platform::BinaryReader r(dataArea);
    r.setPosition(offset);
    uint64_t length = r.readUInt32();
    if (r.failed() || length > r.remaining()) return false;
    out = dataArea.substr(r.position(), size_t(length));
    return true;
}

bool readReferences(const Areas& a, size_t listOffset, size_t count, std::vector<Resource>& out,
                    std::string& why) {
    if (listOffset + count * kReferenceEntry > a.map.size()) {
        why = "reference list beyond the map";
        return false;
    }
    platform::BinaryReader r(a.map);
    r.setPosition(listOffset);
    for (size_t i = 0; i < count; ++i) {
        Resource res;
        res.id = r.readInt16();
        r.readUInt16();  // name offset
        uint32_t offset = r.readUInt32() & 0x00FFFFFF;  // below the attributes byte
        r.readUInt32();  // handle
        if (!resourceData(a.data, offset, res.data)) {
            why = "resource " + std::to_string(res.id) + " beyond the resource data";
            return false;
        }
        out.push_back(res);
    }
    return true;
}

} // namespace

ResourceList resourcesOfType(std::string_view fork, std::string_view type) {
    Areas a;
    std::string why;
    if (!readAreas(fork, a, why)) return refuse(why);
    platform::BinaryReader m(a.map);
    m.setPosition(24);
    const size_t typeList = m.readUInt16();
    m.setPosition(typeList);
    const size_t types = (m.readUInt16() + 1) & 0xFFFF;  // stored as count - 1
    if (m.failed() || typeList + 2 + types * kTypeEntry > a.map.size()) return refuse("type list beyond the map");

    ResourceList list{true, {}, {}};
    for (size_t i = 0; i < types; ++i) {
        std::string entryType = m.readBytes(4);
        const size_t count = size_t(m.readUInt16()) + 1;
        const size_t references = typeList + m.readUInt16();
        if (entryType == type && !readReferences(a, references, count, list.resources, why)) return refuse(why);
    }
    std::set<int16_t> seen;
    for (const Resource& res : list.resources)
        if (!seen.insert(res.id).second) return refuse("resource " + std::to_string(res.id) + " appears twice");
    return list;
}

} // namespace rsrcfork
