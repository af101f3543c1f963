#include "resourcemap.h"

#include "platform/binarystream.h"

#include <set>
#include <vector>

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

// Ids of the resources taken so far: a resource is taken the first time its
// id comes, and dropped whenever it comes again.
class TakenIds {
public:
    bool take(int16_t id) {
        const size_t at = size_t(int32_t(id) + 32768);
        if (taken_[at]) return false;
        taken_[at] = true;
        return true;
    }

private:
    std::vector<bool> taken_ = std::vector<bool>(65536);
};

// The list lies inside the map (the caller checked).
bool readReferences(const Areas& a, size_t listOffset, size_t count, TakenIds& taken, std::vector<Resource>& out,
                    std::string& why) {
    platform::BinaryReader r(a.map);
    r.setPosition(listOffset);
    for (size_t i = 0; i < count; ++i) {
        Resource res;
        res.id = r.readInt16();
        r.readUInt16();  // name offset
        uint32_t offset = r.readUInt32() & 0x00FFFFFF;  // below the attributes byte
        r.readUInt32();  // handle
        if (!taken.take(res.id)) continue;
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

    // Lists that do not overlap hold at most this many references between
    // them: reading more means the lists overlap, and the work would grow
    // with the entries times their lists instead of with the fork.
    size_t budget = a.map.size() / kReferenceEntry;
    std::set<size_t> visited;
    TakenIds taken;
    ResourceList list{true, {}, {}};
    for (size_t i = 0; i < types; ++i) {
        std::string entryType = m.readBytes(4);
        const size_t count = size_t(m.readUInt16()) + 1;
        const size_t references = typeList + m.readUInt16();
        // A list shared by several entries is read once.
        if (entryType != type || !visited.insert(references).second) continue;
        if (references + count * kReferenceEntry > a.map.size()) return refuse("reference list beyond the map");
        if (count > budget) return refuse("reference lists overlap");
        budget -= count;
        if (!readReferences(a, references, count, taken, list.resources, why)) return refuse(why);
    }
    return list;
}

} // namespace rsrcfork
