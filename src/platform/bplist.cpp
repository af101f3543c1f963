/*
 * Holds property-list values and turns them to and from bytes. PlistValue keeps a variant in which
 * arrays and dictionaries sit behind shared const pointers, so copies share nodes and
 * nodeIdentity() lets equality and the writer treat one node once. Binary input passes
 * checkTrailer and is then decoded by BinaryReader, which checks each object as it reads it,
 * caches objects named more than once and refuses cycles and excess depth; FileWindows feeds it a
 * file a window at a time, and LazyBinaryPlist and BinaryPlistView give access to single objects.
 * XML goes through XmlReader, and output goes through TreeWriter into BinaryPlistBuilder, which
 * merges equal scalars, computes widths, then writes each byte once.
 */
#include "platform/bplist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>

namespace platform {

// ---------------------------------------------------------------------------
// PlistValue

PlistValue PlistValue::boolean(bool value) { return holding<bool>(value); }

PlistValue PlistValue::integer(std::int64_t value) { return holding<std::int64_t>(value); }

// Values up to INT64_MAX are stored as ordinary integers, so only larger ones carry BigUnsigned; 5
// made here equals integer(5).
PlistValue PlistValue::unsignedInteger(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return holding<std::int64_t>(static_cast<std::int64_t>(value));
    return holding<BigUnsigned>(BigUnsigned{value});
}

PlistValue PlistValue::real(double value) { return holding<double>(value); }

PlistValue PlistValue::date(double secondsSince2001) {
    return holding<DateValue>(DateValue{secondsSince2001});
}

PlistValue PlistValue::data(QByteArray bytes) { return holding<QByteArray>(std::move(bytes)); }

PlistValue PlistValue::string(QString text) { return holding<QString>(std::move(text)); }

PlistValue PlistValue::uid(std::uint64_t value) { return holding<UidValue>(UidValue{value}); }

PlistValue PlistValue::array(Array items) {
    return holding<std::shared_ptr<const Array>>(std::make_shared<Array>(std::move(items)));
}

PlistValue PlistValue::dictionary(Dictionary entries) {
    // Drop earlier duplicates of a key: the last value wins, kept at the
    // position where the key first appeared.
    bool hasDuplicates = false;
    // Small dictionaries are checked pairwise, which for 8 entries is at most 28 comparisons and
    // no allocation; larger ones track the keys seen in a hash.
    if (entries.size() <= 8) {
        for (size_t i = 0; i < entries.size() && !hasDuplicates; ++i)
            for (size_t j = i + 1; j < entries.size(); ++j)
                if (entries[i].first == entries[j].first) {
                    hasDuplicates = true;
                    break;
                }
    } else {
        QHash<QString, size_t> seen;
        seen.reserve(qsizetype(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            if (seen.contains(entries[i].first)) {
                hasDuplicates = true;
                break;
            }
            seen.insert(entries[i].first, i);
        }
    }
    // Rebuilds only when a duplicate exists: position maps each key to its index in unique. For
    // example, [a:1, b:2, a:3] becomes [a:3, b:2].
    if (hasDuplicates) {
        Dictionary unique;
        QHash<QString, size_t> position;
        for (auto& entry : entries) {
            auto it = position.find(entry.first);
            if (it != position.end()) {
                unique[*it].second = std::move(entry.second);
            } else {
                position.insert(entry.first, unique.size());
                unique.push_back(std::move(entry));
            }
        }
        entries = std::move(unique);
    }
    return holding<std::shared_ptr<const Dictionary>>(std::make_shared<Dictionary>(std::move(entries)));
}

bool PlistValue::toBool() const {
    const bool* b = std::get_if<bool>(&m_storage);
    return b ? *b : false;
}

// A BigUnsigned converts by wrapping, so a value above INT64_MAX comes out negative; every
// non-integer type gives 0.
std::int64_t PlistValue::toInteger() const {
    if (const auto* i = std::get_if<std::int64_t>(&m_storage)) return *i;
    if (const auto* u = std::get_if<BigUnsigned>(&m_storage)) return static_cast<std::int64_t>(u->value);
    return 0;
}

std::uint64_t PlistValue::toUnsigned() const {
    if (const auto* i = std::get_if<std::int64_t>(&m_storage)) return static_cast<std::uint64_t>(*i);
    if (const auto* u = std::get_if<BigUnsigned>(&m_storage)) return u->value;
    return 0;
}

bool PlistValue::isUnsignedBig() const { return std::holds_alternative<BigUnsigned>(m_storage); }

// A date reads as its seconds too, which lets Real and Date share one comparison in operator==.
double PlistValue::toReal() const {
    if (const auto* d = std::get_if<double>(&m_storage)) return *d;
    if (const auto* d = std::get_if<DateValue>(&m_storage)) return d->seconds;
    return 0.0;
}

double PlistValue::toDate() const {
    const auto* d = std::get_if<DateValue>(&m_storage);
    return d ? d->seconds : 0.0;
}

std::uint64_t PlistValue::toUid() const {
    const auto* u = std::get_if<UidValue>(&m_storage);
    return u ? u->value : 0;
}

QByteArray PlistValue::toData() const {
    const auto* b = std::get_if<QByteArray>(&m_storage);
    return b ? *b : QByteArray();
}

QString PlistValue::toString() const {
    const auto* s = std::get_if<QString>(&m_storage);
    return s ? *s : QString();
}

// A non-array, or an array holding a null pointer, yields one static empty array instead of
// failing.
const PlistValue::Array& PlistValue::arrayItems() const {
    static const Array empty;
    const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    return a && *a ? **a : empty;
}

// Moves the items out when this value holds the only reference, else copies them; afterwards the
// value is an empty array and still reports the Array type.
PlistValue::Array PlistValue::takeArrayItems() {
    auto* a = std::get_if<std::shared_ptr<const Array>>(&m_storage);
    if (!a || !*a) return {};
    // The items were made mutable (array() makes them so) and nobody else
    // can see them.
    Array items = a->use_count() == 1 ? std::move(const_cast<Array&>(**a)) : **a;
    *a = std::make_shared<const Array>();
    return items;
}

const PlistValue::Dictionary& PlistValue::dictionaryEntries() const {
    static const Dictionary empty;
    const auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage);
    return d && *d ? **d : empty;
}

// Linear search in entry order; dictionary() leaves at most one entry per key, so the first match
// is the only one.
const PlistValue* PlistValue::find(QStringView key) const {
    for (const auto& entry : dictionaryEntries())
        if (entry.first == key) return &entry.second;
    return nullptr;
}

// The address of the shared node for arrays and dictionaries, null for every other type; equal
// addresses mean the very same node, not merely equal contents.
const void* PlistValue::nodeIdentity() const {
    if (const auto* a = std::get_if<std::shared_ptr<const Array>>(&m_storage)) return a->get();
    if (const auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&m_storage)) return d->get();
    return nullptr;
}

// Integers compare by both the big flag and the bits, so int64 -1 and unsigned 0xFFFFFFFFFFFFFFFF
// stay unequal although toUnsigned() gives both the same number.
bool operator==(const PlistValue& a, const PlistValue& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case PlistValue::Type::Null:
        return true;
    case PlistValue::Type::Boolean:
        return a.toBool() == b.toBool();
    case PlistValue::Type::Integer:
        return a.isUnsignedBig() == b.isUnsignedBig() && a.toUnsigned() == b.toUnsigned();
    case PlistValue::Type::Real:
    // NaN counts as equal to NaN here, unlike plain double comparison.
    case PlistValue::Type::Date: {
        const double x = a.toReal(), y = b.toReal();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case PlistValue::Type::Data:
        return a.toData() == b.toData();
    case PlistValue::Type::String:
        return a.toString() == b.toString();
    case PlistValue::Type::Uid:
        return a.toUid() == b.toUid();
    case PlistValue::Type::Array: {
        if (a.nodeIdentity() == b.nodeIdentity()) return true;
        const auto& x = a.arrayItems();
        const auto& y = b.arrayItems();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != y[i]) return false;
        return true;
    }
    case PlistValue::Type::Dictionary: {
        // Dictionaries compare as key sets, ignoring entry order: equal sizes plus every key of a
        // found in b with an equal value suffice because keys are unique.
        if (a.nodeIdentity() == b.nodeIdentity()) return true;
        const auto& x = a.dictionaryEntries();
        const auto& y = b.dictionaryEntries();
        if (x.size() != y.size()) return false;
        for (const auto& entry : x) {
            const PlistValue* other = b.find(entry.first);
            if (!other || *other != entry.second) return false;
        }
        return true;
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Binary reader

namespace {

// The least a binary plist can be: its header, one object and its trailer.
constexpr std::uint64_t kBinaryPlistLeast = 8 + 1 + 32;

// Big-endian unsigned number of width bytes, at most 8; p must hold them all.
std::uint64_t be(const unsigned char* p, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// The trailer t (the last 32 bytes of a plist of `size` bytes) read into
// out; false when its widths, counts or offsets cannot be those of a
// well-formed plist.
bool checkTrailer(const unsigned char* t, std::uint64_t size, BinaryPlistTrailer& out) {
    // Trailer layout: six unused bytes, the offset width, the reference width, then three 8-byte
    // big-endian fields holding the object count, the top object's index and the offset table's
    // position.
    out.offsetSize = t[6];
    out.refSize = t[7];
    out.numObjects = be(t + 8, 8);
    out.top = be(t + 16, 8);
    out.tableOffset = be(t + 24, 8);
    if (out.offsetSize < 1 || out.offsetSize > 8 || out.refSize < 1 || out.refSize > 8) return false;
    // kPlistMaxObjects bounds the per-object vectors the reader later allocates from numObjects.
    if (out.numObjects < 1 || out.numObjects > kPlistMaxObjects || out.top >= out.numObjects) return false;
    // The table must begin after the 8-byte header and an object, and end before the trailer;
    // callers ensure size is at least kBinaryPlistLeast, so size - 32 does not wrap.
    if (out.tableOffset < 9 || out.tableOffset > size - 32) return false;
    // The offset table fills exactly the space between the objects and
    // the trailer.
    const std::uint64_t tableSpace = size - 32 - out.tableOffset;
    // The division test runs first so numObjects * offsetSize cannot overflow; for example, 10
    // objects with 2-byte offsets need exactly 20 bytes of table.
    if (out.numObjects > tableSpace / out.offsetSize || out.numObjects * out.offsetSize != tableSpace) return false;
    // A reference must be able to name every object index: a 1-byte reference allows at most 255
    // objects, as 256 would fail this test.
    if (out.refSize < 8 && (std::uint64_t(1) << (8 * out.refSize)) <= out.numObjects) return false;
    // Every offset lies below tableOffset, so offsetSize bytes must be able to hold tableOffset;
    // 2-byte offsets allow a table at 65535 at most.
    if (out.offsetSize < 8 && (std::uint64_t(1) << (8 * out.offsetSize)) <= out.tableOffset) return false;
    return true;
}

// Reads the count of a data/string/array/dict marker whose low nibble is
// `nibble`; pos points just after the marker and moves past an extended
// count, which must lie below tableOffset. at(pos, len) gives the bytes
// there (nullptr when they cannot be read).
template <typename At>
bool readCount(unsigned nibble, std::uint64_t& pos, std::uint64_t& result, std::uint64_t tableOffset, At at) {
    // Counts below 15 sit in the nibble itself; a nibble of 0xF means an integer object follows
    // holding the real count.
    if (nibble != 0xF) {
        result = nibble;
        return true;
    }
    const auto fits = [&](std::uint64_t from, std::uint64_t count) {
        return from <= tableOffset && count <= tableOffset - from;
    };
    if (!fits(pos, 1)) return false;
    const unsigned char* m = at(pos, 1);
    if (!m) return false;
    const unsigned char marker = *m;
    // The count must be an integer marker of width 1, 2, 4 or 8 bytes, each of whose bytes is
    // checked to lie before the offset table.
    if ((marker & 0xF0) != 0x10) return false;
    const unsigned n = marker & 0x0F;
    if (n > 3) return false;
    const unsigned width = 1u << n;
    if (!fits(pos + 1, width)) return false;
    const unsigned char* w = at(pos + 1, width);
    if (!w) return false;
    result = be(w, width);
    // An 8-byte count with its top bit set would be negative as an int64 and is refused.
    if (n == 3 && static_cast<std::int64_t>(result) < 0) return false;
    pos += 1 + width;
    return true;
}

// A file read a window at a time, for binary plists too large to hold
// whole beside what is made of them. The windows used last stay; a reader
// that keeps jumping about gets the whole file read into memory instead,
// so that no input makes it read much more than the file's size.
class FileWindows {
public:
    // Each new window reads at least this many bytes, or up to the file's end.
    static constexpr std::uint64_t kWindow = 64 * 1024;

    // Takes ownership of fd: the destructor closes it, also when the plist later fails to open.
    FileWindows(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
    ~FileWindows() { ::close(m_fd); }
    FileWindows(const FileWindows&) = delete;
    FileWindows& operator=(const FileWindows&) = delete;

    std::uint64_t size() const { return m_size; }

    // The len bytes at pos, valid until the next call; nullptr when they
    // lie outside the file or cannot be read (the file shrank).
    const unsigned char* span(std::uint64_t pos, std::uint64_t len) {
        static const unsigned char kNothing = 0;
        // Tested as len > m_size - pos so that pos + len cannot overflow.
        if (pos > m_size || len > m_size - pos) return nullptr;
        // An empty span points at a static byte, never into a window that may be replaced.
        if (len == 0) return &kNothing;
        // Once the whole file is held, every span points into it and windows are no longer used.
        if (!m_whole.empty()) return m_whole.data() + pos;
        // Most reads fall in the window the last one used.
        if (const Window& w = m_windows[m_last]; pos >= w.start && pos + len <= w.start + w.bytes.size())
            return w.bytes.data() + (pos - w.start);
        // While looking for a window that already holds the span, the loop also picks the least
        // recently used one to replace; windows never filled have used 0 and are taken first.
        Window* oldest = &m_windows[0];
        for (Window& w : m_windows) {
            if (!w.bytes.empty() && pos >= w.start && pos + len <= w.start + w.bytes.size()) {
                w.used = ++m_clock;
                m_last = size_t(&w - m_windows.data());
                return w.bytes.data() + (pos - w.start);
            }
            if (w.used < oldest->used) oldest = &w;
        }
        // m_read counts every byte read into windows; past four times the file plus sixteen
        // windows the whole file is read once instead, so reading stays within about five times
        // the file plus a megabyte.
        if (m_read > 4 * m_size + 16 * kWindow) {
            std::vector<unsigned char> whole(static_cast<size_t>(m_size));
            if (!readAt(0, whole.data(), m_size)) return nullptr;
            m_whole = std::move(whole);
            for (Window& w : m_windows) w = Window();
            return m_whole.data() + pos;
        }
        // The window covers at least len bytes, so a large object is held whole, and stops at the
        // file's end.
        const std::uint64_t n = std::min(std::max(len, kWindow), m_size - pos);
        // A window grown for one large object does not stay large.
        if (oldest->bytes.capacity() > 2 * kWindow && n <= kWindow) oldest->bytes = std::vector<unsigned char>();
        oldest->bytes.resize(size_t(n));
        m_read += n;
        // A failed or short read (the file shrank) resets the window so it never matches later.
        if (!readAt(pos, oldest->bytes.data(), n)) {
            *oldest = Window();
            return nullptr;
        }
        oldest->start = pos;
        oldest->used = ++m_clock;
        m_last = size_t(oldest - m_windows.data());
        return oldest->bytes.data();
    }

private:
    struct Window {
        std::uint64_t start = 0, used = 0;
        std::vector<unsigned char> bytes;
    };

    // Reads in pieces of at most 1 GiB, retrying when interrupted; end of file or an error gives
    // false.
    bool readAt(std::uint64_t pos, unsigned char* out, std::uint64_t n) const {
        while (n > 0) {
            const ssize_t got = ::pread(m_fd, out, size_t(std::min<std::uint64_t>(n, 1 << 30)), off_t(pos));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            out += got;
            pos += std::uint64_t(got);
            n -= std::uint64_t(got);
        }
        return true;
    }

    int m_fd;
    std::uint64_t m_size;
    std::uint64_t m_read = 0, m_clock = 0;
    // Four windows replaced by least recent use; m_last serves the common run of reads within one
    // window.
    std::array<Window, 4> m_windows;
    std::size_t m_last = 0;  // the window the last read used
    std::vector<unsigned char> m_whole;
};

// Decodes a binary plist held in memory or read through FileWindows. Objects are parsed on demand
// by index: m_state marks each one unvisited, in progress or done so cycles are caught, and
// m_height keeps each subtree's height so a cached shared object is refused when reused deeper
// than kPlistMaxDepth allows.
class BinaryReader {
public:
    // data must hold size bytes and stay valid for the reader's lifetime.
    BinaryReader(const unsigned char* data, std::uint64_t size) : m_p(data), m_size(size) {}
    explicit BinaryReader(FileWindows* file) : m_p(nullptr), m_size(file->size()), m_file(file) {}

    // open() must succeed before anything is read; run() then decodes the whole tree from the top
    // object.
    std::optional<PlistValue> run() {
        if (!open()) return std::nullopt;
        PlistValue root;
        if (!object(m_top, 0, root)) return std::nullopt;
        return root;
    }

    // Checks the header, trailer and offset table and notes the shared
    // objects; false when they are malformed.
    bool open() {
        // With at least kBinaryPlistLeast bytes, both the header and the trailer reads are in
        // range.
        if (m_size < kBinaryPlistLeast) return false;
        const unsigned char* head = at(0, 8);
        // Only the first seven bytes are compared, so any version byte after "bplist0" is
        // accepted.
        if (!head || std::memcmp(head, "bplist0", 7) != 0) return false;
        const unsigned char* t = at(m_size - 32, 32);
        BinaryPlistTrailer trailer;
        if (!t || !checkTrailer(t, m_size, trailer)) return false;
        m_offsetSize = trailer.offsetSize;
        m_refSize = trailer.refSize;
        m_numObjects = trailer.numObjects;
        m_tableOffset = trailer.tableOffset;
        const std::uint64_t top = trailer.top;
        const std::uint64_t tableSpace = m_size - 32 - m_tableOffset;

        // The offset table is read at random: from a file it is kept whole.
        if (m_file) {
            // A file's table is copied out because the window holding it can be replaced by later
            // reads; memory input points straight at it.
            const unsigned char* table = at(m_tableOffset, tableSpace);
            if (!table) return false;
            m_tableBytes.assign(table, table + tableSpace);
            m_table = m_tableBytes.data();
        } else {
            m_table = m_p + m_tableOffset;
        }
        m_top = top;
        // Every object starts unvisited with height 0; markShared then assigns cache slots.
        m_state.assign(size_t(m_numObjects), 0);
        m_height.assign(size_t(m_numObjects), 0);
        markShared(top);
        return true;
    }

    std::uint64_t top() const { return m_top; }
    std::uint64_t objectCount() const { return m_numObjects; }
    // Counts from now on the bytes of the distinct objects read, each once
    // however often it is read again: reachedBytes(). A reader of the
    // whole plist reaches all it reads and counts nothing.
    void countReached() { m_counted.assign(size_t((m_numObjects + 7) / 8), 0); }
    std::uint64_t reachedBytes() const { return m_reached; }

    // The object at index on its own (after open()); false when malformed.
    bool read(std::uint64_t index, PlistValue& out) { return object(index, 0, out); }

    // The references of the array (or the keys, then the values, of the
    // dictionary) at index, each below objectCount(); false for any other
    // object or a malformed one.
    bool containerRefs(std::uint64_t index, bool& dictionary, std::vector<std::uint64_t>& refs) const {
        // Repeats the checks parse() makes on a container, without reading any child object.
        std::uint64_t pos;
        if (index >= m_numObjects || !offsetOf(index, pos)) return false;
        const unsigned char* marker = at(pos, 1);
        if (!marker) return false;
        const unsigned hi = *marker >> 4, lo = *marker & 0x0F;
        if (hi != 0xA && hi != 0xD) return false;
        ++pos;
        std::uint64_t n;
        if (!count(lo, pos, n)) return false;
        const std::uint64_t per = hi == 0xD ? 2 : 1;
        // The division test first keeps n * per * m_refSize from overflowing; the references must
        // all lie before the offset table.
        if (n > m_tableOffset / (per * m_refSize) || !fits(pos, n * per * m_refSize)) return false;
        const unsigned char* r = at(pos, n * per * m_refSize);
        if (!r) return false;
        dictionary = hi == 0xD;
        refs.resize(size_t(n * per));
        for (std::uint64_t k = 0; k < n * per; ++k) {
            refs[size_t(k)] = be(r + k * m_refSize, unsigned(m_refSize));
            // An index past the object count fails the whole call, leaving refs partly filled.
            if (refs[size_t(k)] >= m_numObjects) return false;
        }
        return true;
    }

private:
    enum : unsigned char { Unvisited = 0, InProgress = 1, Done = 2 };

    // The len bytes at pos (a range the caller has checked), valid until the
    // next call; nullptr when a file cannot be read there.
    const unsigned char* at(std::uint64_t pos, std::uint64_t len) const {
        // Memory reads rely on the caller's range check; only file reads can still return nullptr.
        return m_file ? m_file->span(pos, len) : m_p + pos;
    }

    // True when [pos, pos + count) lies inside the object area.
    bool fits(std::uint64_t pos, std::uint64_t count) const {
        return pos <= m_tableOffset && count <= m_tableOffset - pos;
    }

    // The entry lies inside the table as checkTrailer verified; an offset inside the header, or at
    // or past the table, is refused.
    bool offsetOf(std::uint64_t index, std::uint64_t& offset) const {
        const unsigned char* entry = m_table + index * m_offsetSize;
        offset = be(entry, unsigned(m_offsetSize));
        return offset >= 8 && offset < m_tableOffset;
    }

    // Reads the count of a data/string/array/dict marker; pos points just
    // after the marker and moves past an extended count.
    bool count(unsigned nibble, std::uint64_t& pos, std::uint64_t& result) const {
        return readCount(nibble, pos, result, m_tableOffset, [this](std::uint64_t at, std::uint64_t len) {
            return this->at(at, len);
        });
    }

    // Which objects more than one reference names: only those are kept
    // once read (the others are met once), in m_cache at m_slot[i] - 1. A
    // reference that cannot be read is left for the parse to refuse.
    void markShared(std::uint64_t top) {
        // seen stops counting at 2, and the second naming of an object gives it the next slot
        // number, starting at 1 so that 0 means unshared. If the top and one array both name
        // object 5, m_slot[5] becomes 1 and m_cache holds one value.
        std::vector<unsigned char> seen(size_t(m_numObjects), 0);
        m_slot.assign(size_t(m_numObjects), 0);
        std::uint32_t shared = 0;
        auto named = [&](std::uint64_t ref) {
            if (ref >= m_numObjects) return;
            const size_t r = size_t(ref);
            if (seen[r] < 2 && ++seen[r] == 2) m_slot[r] = ++shared;
        };
        named(top);
        // Scans every object in the table, reachable or not, so an object named twice only by
        // unreachable containers still gets a slot.
        for (std::uint64_t index = 0; index < m_numObjects; ++index) {
            std::uint64_t pos;
            if (!offsetOf(index, pos)) continue;
            const unsigned char* marker = at(pos, 1);
            if (!marker) continue;
            const unsigned hi = *marker >> 4, lo = *marker & 0x0F;
            if (hi != 0xA && hi != 0xD) continue;
            ++pos;
            std::uint64_t n;
            if (!count(lo, pos, n)) continue;
            const std::uint64_t per = hi == 0xD ? 2 : 1;
            if (n > m_tableOffset / (per * m_refSize) || !fits(pos, n * per * m_refSize)) continue;
            const unsigned char* r = at(pos, n * per * m_refSize);
            if (!r) continue;
            for (std::uint64_t k = 0; k < n * per; ++k) named(be(r + k * m_refSize, unsigned(m_refSize)));
        }
        m_cache.assign(shared, PlistValue());
    }

    // A shared object already read comes from the cache; any other object is parsed anew whenever
    // asked for.
    bool object(std::uint64_t index, int depth, PlistValue& out) {
        if (index >= m_numObjects) return false;
        const size_t i = size_t(index);
        if (m_state[i] == Done && m_slot[i]) {
            // A cached subtree of height h reused at depth d is refused when d + h exceeds
            // kPlistMaxDepth, exactly as a fresh parse at that depth would be.
            if (depth + m_height[i] > kPlistMaxDepth) return false;
            out = m_cache[m_slot[i] - 1];
            return true;
        }
        // Meeting an object still being parsed means its own children lead back to it.
        if (m_state[i] == InProgress) return false;  // a container reaching itself
        m_state[i] = InProgress;
        // Measured before its children move a file's window away from it.
        const bool uncounted = !m_counted.empty() && !(m_counted[i >> 3] & (1u << (i & 7)));
        const std::uint64_t own = uncounted ? ownBytes(index) : 0;
        int height = 0;
        if (!parse(index, depth, out, height)) {
            // Read alone, an object may be asked for again.
            m_state[i] = Unvisited;
            return false;
        }
        m_state[i] = Done;
        m_height[i] = height;
        // Only objects with a slot are kept, at cache index m_slot[i] - 1.
        if (m_slot[i]) m_cache[m_slot[i] - 1] = out;
        if (uncounted) {
            m_counted[i >> 3] |= (1u << (i & 7));
            // Objects lie below the offset table: several numbers naming the
            // same bytes never reach more than the file holds.
            m_reached = std::min(m_reached + own, m_tableOffset);
        }
        return true;
    }

    // The bytes of the object at index itself: marker, count and payload
    // or references, not the objects it refers to (0 when it cannot be
    // read, as it then does not parse either).
    [[gnu::noinline]] std::uint64_t ownBytes(std::uint64_t index) const {
        // Mirrors parse(): 0 for any marker parse() refuses outright, so the counted total covers
        // only bytes of objects that parse.
        std::uint64_t pos;
        if (!offsetOf(index, pos)) return 0;
        const unsigned char* marker = at(pos, 1);
        if (!marker) return 0;
        const std::uint64_t start = pos++;
        const unsigned hi = *marker >> 4, lo = *marker & 0x0F;
        std::uint64_t n = 0;
        switch (hi) {
        // Null and the booleans are a single marker byte.
        case 0x0: return 1;
        case 0x1:
        // Integers and reals are the marker plus 2^lo bytes; marker 0x13, for example, gives 1 + 8
        // = 9.
        case 0x2: return 1 + (std::uint64_t(1) << lo);
        // A date is the marker plus an 8-byte double.
        case 0x3: return 9;
        // A UID is the marker plus lo + 1 bytes, plus one byte of margin.
        case 0x8: return 2 + lo;
        case 0x4:
        case 0x5:
        case 0x6:
        case 0xA:
        case 0xD: {
            if (!count(lo, pos, n)) return 0;
            // Bytes per item: 2 per UTF-16 unit, one reference per array item, two per dictionary
            // entry, and 1 for data and Latin-1 strings.
            const std::uint64_t unit = hi == 0x6 ? 2 : hi == 0xA ? m_refSize : hi == 0xD ? 2 * m_refSize : 1;
            // pos - start covers the marker and any extended count.
            return pos - start + n * unit;
        }
        default: return 0;
        }
    }

    // Decodes the one object at index, recursing through object() for container children; height
    // receives the subtree's height for the depth check on cached reuse.
    bool parse(std::uint64_t index, int depth, PlistValue& out, int& height) {
        std::uint64_t pos;
        if (!offsetOf(index, pos)) return false;
        const unsigned char* markerByte = at(pos, 1);
        if (!markerByte) return false;
        const unsigned char marker = *markerByte;
        const unsigned hi = marker >> 4, lo = marker & 0x0F;
        ++pos;
        switch (hi) {
        case 0x0:
            // Only 0x00, 0x08 and 0x09 are valid singletons; any other marker in this row is
            // refused.
            if (marker == 0x00) out = PlistValue::null();
            else if (marker == 0x08) out = PlistValue::boolean(false);
            else if (marker == 0x09) out = PlistValue::boolean(true);
            else return false;
            return true;
        case 0x1: {
            // Widths of 1, 2, 4 and 8 bytes, plus 16 bytes for lo 4.
            if (lo > 4) return false;
            const unsigned width = 1u << lo;
            if (!fits(pos, width)) return false;
            const unsigned char* v = at(pos, width);
            if (!v) return false;
            // Widths below 8 are unsigned, so 0x10 0xFF reads as 255; 8 bytes are taken as signed
            // two's complement.
            if (lo < 3) {
                out = PlistValue::integer(static_cast<std::int64_t>(be(v, width)));
            } else if (lo == 3) {
                out = PlistValue::integer(static_cast<std::int64_t>(be(v, 8)));
            } else {
                // A 16-byte integer is accepted only with a zero high half (an unsigned value) or
                // an all-ones high half over a low half with its top bit set (a sign-extended
                // negative int64).
                const std::uint64_t high = be(v, 8), low = be(v + 8, 8);
                if (high == 0) out = PlistValue::unsignedInteger(low);
                else if (high == ~std::uint64_t(0) && (low >> 63))
                    out = PlistValue::integer(static_cast<std::int64_t>(low));
                else return false;  // beyond 64 bits
            }
            return true;
        }
        case 0x2: {
            // A 4-byte float widens to double; only widths 4 and 8 are valid reals.
            if (lo == 2) {
                const unsigned char* v = fits(pos, 4) ? at(pos, 4) : nullptr;
                if (!v) return false;
                const std::uint32_t bits = std::uint32_t(be(v, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                out = PlistValue::real(f);
            } else if (lo == 3) {
                const unsigned char* v = fits(pos, 8) ? at(pos, 8) : nullptr;
                if (!v) return false;
                const std::uint64_t bits = be(v, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                out = PlistValue::real(d);
            } else {
                return false;
            }
            return true;
        }
        case 0x3: {
            // Dates must be 8-byte doubles, marker 0x33.
            const unsigned char* v = lo == 3 && fits(pos, 8) ? at(pos, 8) : nullptr;
            if (!v) return false;
            const std::uint64_t bits = be(v, 8);
            double d;
            std::memcpy(&d, &bits, 8);
            out = PlistValue::date(d);
            return true;
        }
        case 0x4:
        case 0x5: {
            std::uint64_t n;
            // n bytes of data (0x4) or an ASCII string (0x5), the latter read as Latin-1, one
            // character per byte.
            if (!count(lo, pos, n) || !fits(pos, n)) return false;
            const char* bytes = reinterpret_cast<const char*>(at(pos, n));
            if (!bytes) return false;
            if (hi == 0x4) out = PlistValue::data(QByteArray(bytes, qsizetype(n)));
            else out = PlistValue::string(QString::fromLatin1(bytes, qsizetype(n)));
            return true;
        }
        case 0x6: {
            std::uint64_t n;
            // n UTF-16 units of two big-endian bytes each; the division test first keeps n * 2
            // from overflowing.
            if (!count(lo, pos, n) || n > m_tableOffset / 2 || !fits(pos, n * 2)) return false;
            const unsigned char* u = at(pos, n * 2);
            if (!u) return false;
            QString s(qsizetype(n), Qt::Uninitialized);
            char16_t* units = reinterpret_cast<char16_t*>(s.data());
            for (std::uint64_t k = 0; k < n; ++k) units[k] = char16_t((u[2 * k] << 8) | u[2 * k + 1]);
            out = PlistValue::string(std::move(s));
            return true;
        }
        case 0x8: {
            // The UID width is lo + 1 and may be at most 8 bytes.
            const unsigned width = lo + 1;
            const unsigned char* v = width <= 8 && fits(pos, width) ? at(pos, width) : nullptr;
            if (!v) return false;
            out = PlistValue::uid(be(v, width));
            return true;
        }
        case 0xA:
        case 0xD: {
            // Depth counts containers from 0 at the root, so a container at depth kPlistMaxDepth
            // is refused.
            if (depth >= kPlistMaxDepth) return false;
            std::uint64_t n;
            if (!count(lo, pos, n)) return false;
            const std::uint64_t refs = hi == 0xD ? 2 : 1;
            if (n > m_tableOffset / (refs * m_refSize) || !fits(pos, n * refs * m_refSize)) return false;
            int childHeight = 0;
            auto child = [&](std::uint64_t k, PlistValue& value) {
                // Each reference is fetched anew: reading a child may move
                // a file's window.
                const unsigned char* r = at(pos + k * m_refSize, m_refSize);
                if (!r) return false;
                const std::uint64_t ref = be(r, unsigned(m_refSize));
                if (!object(ref, depth + 1, value)) return false;
                // The child's height is read after object() stored it, whether it was freshly
                // parsed or came from the cache.
                childHeight = std::max(childHeight, m_height[size_t(ref)]);
                return true;
            };
            if (hi == 0xA) {
                PlistValue::Array items(static_cast<size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k)
                    if (!child(k, items[size_t(k)])) return false;
                out = PlistValue::array(std::move(items));
            } else {
                // Keys are read first, then values, matching the layout of n key references
                // followed by n value references; every key must be a string.
                PlistValue::Dictionary entries(static_cast<size_t>(n));
                for (std::uint64_t k = 0; k < n; ++k) {
                    PlistValue key;
                    if (!child(k, key) || !key.isString()) return false;
                    entries[size_t(k)].first = key.toString();
                }
                for (std::uint64_t k = 0; k < n; ++k)
                    if (!child(n + k, entries[size_t(k)].second)) return false;
                // dictionary() keeps the last value when a key repeats.
                out = PlistValue::dictionary(std::move(entries));
            }
            // A container is one taller than its tallest child; scalars have height 0.
            height = childHeight + 1;
            return true;
        }
        default:
            return false;
        }
    }

    // Null when reading from a file; then m_file supplies the bytes.
    const unsigned char* m_p;
    std::uint64_t m_size;
    FileWindows* m_file = nullptr;
    const unsigned char* m_table = nullptr;  // the offset table
    std::vector<unsigned char> m_tableBytes;
    std::uint64_t m_offsetSize = 0, m_refSize = 0, m_numObjects = 0, m_tableOffset = 0, m_top = 0;
    // Unvisited, InProgress or Done for each object.
    std::vector<unsigned char> m_state;
    // Subtree height of each object read, checked when a cached shared object is reused.
    std::vector<int> m_height;
    // Cache index plus one for objects named more than once, else 0.
    std::vector<std::uint32_t> m_slot;
    std::vector<PlistValue> m_cache;
    std::vector<unsigned char> m_counted;  // a bit for each object whose bytes m_reached holds; empty: no count
    std::uint64_t m_reached = 0;
};

// ---------------------------------------------------------------------------
// XML reader

constexpr double kUnixToReference = 978307200.0;  // 2001-01-01T00:00:00Z in Unix seconds

// Accepts an optional sign, an optional 0x prefix and digits; "-0x10" gives -16, while "0x" alone
// fails because the prefix is taken only with a digit after it and 'x' is then no decimal digit.
bool parseXmlInteger(QStringView text, PlistValue& out) {
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.mid(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty()) return false;
    std::uint64_t value = 0;
    for (QChar c : text) {
        int digit;
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        else return false;
        // Refuses the digit before value * base + digit could pass UINT64_MAX.
        if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(digit)) / std::uint64_t(base))
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
    }
    if (negative) {
        // Negative values reach INT64_MIN: a magnitude of 9223372036854775808 is allowed, and 0 -
        // value wraps it to that number.
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1) return false;
        out = PlistValue::integer(static_cast<std::int64_t>(0 - value));
    } else {
        // Non-negative values above INT64_MAX become BigUnsigned through unsignedInteger().
        out = PlistValue::unsignedInteger(value);
    }
    return true;
}

// Case-insensitive nan and infinities first, then C-locale parsing so the decimal separator is
// always a point.
bool parseXmlReal(QStringView text, PlistValue& out) {
    const QString t = text.trimmed().toString().toLower();
    if (t == QLatin1String("nan")) {
        out = PlistValue::real(std::numeric_limits<double>::quiet_NaN());
        return true;
    }
    if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity") ||
        t == QLatin1String("+infinity")) {
        out = PlistValue::real(std::numeric_limits<double>::infinity());
        return true;
    }
    if (t == QLatin1String("-inf") || t == QLatin1String("-infinity")) {
        out = PlistValue::real(-std::numeric_limits<double>::infinity());
        return true;
    }
    bool ok = false;
    const double d = QLocale::c().toDouble(t, &ok);
    if (!ok) return false;
    out = PlistValue::real(d);
    return true;
}

class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes) : m_xml(bytes) {}

    // The document's first element is either plist, which must hold exactly one value, or a bare
    // value element.
    std::optional<PlistValue> run() {
        if (!m_xml.readNextStartElement()) return std::nullopt;
        PlistValue root;
        if (m_xml.name() == QLatin1String("plist")) {
            if (!m_xml.readNextStartElement()) return std::nullopt;  // empty plist
            if (!value(0, root)) return std::nullopt;
            if (m_xml.readNextStartElement()) return std::nullopt;   // a second value
            // After the one value the reader must stand on the plist end element.
            if (m_xml.hasError() || !m_xml.isEndElement()) return std::nullopt;
        } else if (!value(0, root)) {
            return std::nullopt;
        }
        // Nothing but whitespace, comments and processing instructions may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement() || m_xml.isCharacters()) {
                if (m_xml.isCharacters() && m_xml.isWhitespace()) continue;
                return std::nullopt;
            }
        }
        // Input that ends right after the value counts as complete; any other XML error fails.
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return std::nullopt;
        return root;
    }

private:
    // ErrorOnUnexpectedElement makes an element nested inside a text element an error.
    bool text(QString& out) {
        out = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !m_xml.hasError();
    }

    // The reader stands on the value's start element; on success it stands
    // on the matching end element.
    bool value(int depth, PlistValue& out) {
        // name is read before the reader moves on, while it still names the value's start element.
        const QStringView name = m_xml.name();
        // A dict alternates key elements and values, an array is any run of values; both end when
        // readNextStartElement() meets the closing tag.
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            if (depth >= kPlistMaxDepth) return false;
            const bool isDict = name == QLatin1String("dict");
            PlistValue::Array items;
            PlistValue::Dictionary entries;
            while (m_xml.readNextStartElement()) {
                if (isDict) {
                    if (m_xml.name() != QLatin1String("key")) return false;
                    QString key;
                    if (!text(key)) return false;
                    if (!m_xml.readNextStartElement()) return false;  // a key without a value
                    PlistValue v;
                    if (!value(depth + 1, v)) return false;
                    entries.emplace_back(std::move(key), std::move(v));
                } else {
                    PlistValue v;
                    if (!value(depth + 1, v)) return false;
                    items.push_back(std::move(v));
                }
            }
            if (m_xml.hasError()) return false;
            if (isDict) {
                // A dictionary holding only CF$UID with a non-negative int64 is the XML form of a
                // UID: a CF$UID key with integer 3 reads as UID 3.
                if (entries.size() == 1 && entries[0].first == QLatin1String("CF$UID") &&
                    entries[0].second.isInteger() && !entries[0].second.isUnsignedBig() &&
                    entries[0].second.toInteger() >= 0) {
                    out = PlistValue::uid(entries[0].second.toUnsigned());
                } else {
                    out = PlistValue::dictionary(std::move(entries));
                }
            } else {
                out = PlistValue::array(std::move(items));
            }
            return true;
        }
        QString t;
        if (name == QLatin1String("string")) {
            if (!text(t)) return false;
            out = PlistValue::string(std::move(t));
            return true;
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool b = name == QLatin1String("true");
            // true and false elements may hold only whitespace.
            if (!text(t) || !t.trimmed().isEmpty()) return false;
            out = PlistValue::boolean(b);
            return true;
        }
        if (name == QLatin1String("integer")) return text(t) && parseXmlInteger(t, out);
        if (name == QLatin1String("real")) return text(t) && parseXmlReal(t, out);
        if (name == QLatin1String("date")) {
            if (!text(t)) return false;
            // ISO 8601 text, turned into seconds since 2001 by way of Unix milliseconds.
            QDateTime when = QDateTime::fromString(t.trimmed(), Qt::ISODate);
            if (!when.isValid()) return false;
            out = PlistValue::date(double(when.toMSecsSinceEpoch()) / 1000.0 - kUnixToReference);
            return true;
        }
        if (name == QLatin1String("data")) {
            if (!text(t)) return false;
            QByteArray compact;
            compact.reserve(t.size());
            // Whitespace is dropped; non-ASCII characters become '!', which is not Base64, so they
            // make decoding fail.
            for (QChar c : t)
                if (!c.isSpace()) compact.append(char(c.unicode() < 0x80 ? c.unicode() : '!'));
            auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) return false;
            out = PlistValue::data(std::move(*decoded));
            return true;
        }
        return false;
    }

    QXmlStreamReader m_xml;
};

// ---------------------------------------------------------------------------
// Binary writer

unsigned widthFor(std::uint64_t value) {
    // The least of 1, 2, 4 or 8 bytes that holds value; 300 needs 2.
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFull) return 4;
    return 8;
}

// The low bits of an integer marker for a width of 1, 2, 4 or 8 bytes.
unsigned char sizeCode(unsigned width) { return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3; }

// Writes a PlistValue tree in pre-order (a container before its children,
// a dictionary's keys before its values), as Apple's writer does.
class TreeWriter {
public:
    // The builder must outlive the writer.
    explicit TreeWriter(BinaryPlistBuilder& out) : m_out(out) {}

    // Sets ref to the builder's reference for v; equal scalars get one reference because the
    // builder merges them.
    bool write(const PlistValue& v, int depth, BinaryPlistBuilder::Ref& ref) {
        switch (v.type()) {
        case PlistValue::Type::Null: ref = m_out.null(); return true;
        case PlistValue::Type::Boolean: ref = m_out.boolean(v.toBool()); return true;
        case PlistValue::Type::Integer:
            ref = v.isUnsignedBig() ? m_out.unsignedInteger(v.toUnsigned()) : m_out.integer(v.toInteger());
            return true;
        case PlistValue::Type::Real: ref = m_out.real(v.toReal()); return true;
        case PlistValue::Type::Date: ref = m_out.date(v.toDate()); return true;
        case PlistValue::Type::Data: {
            const QByteArray b = v.toData();
            ref = m_out.data(b);
            return true;
        }
        case PlistValue::Type::String: {
            const QString s = v.toString();
            ref = m_out.string(s);
            return true;
        }
        case PlistValue::Type::Uid: ref = m_out.uid(v.toUid()); return true;
        case PlistValue::Type::Array:
        case PlistValue::Type::Dictionary: {
            // The same shared node is written once.
            auto known = m_containers.find(v.nodeIdentity());
            if (known != m_containers.end()) {
                ref = known->second;
                return true;
            }
            // Checked only for a container not yet written: one at depth kPlistMaxDepth fails, as
            // in the reader.
            if (depth >= kPlistMaxDepth) return false;
            if (v.isArray()) {
                const auto& items = v.arrayItems();
                // The container's slot is made before its children's, so its index precedes
                // theirs, giving the pre-order layout.
                ref = m_out.array(items.size());
                for (size_t k = 0; k < items.size(); ++k) {
                    BinaryPlistBuilder::Ref child;
                    if (!write(items[k], depth + 1, child)) return false;
                    m_out.setItem(ref, k, child);
                }
            } else {
                const auto& entries = v.dictionaryEntries();
                ref = m_out.dictionary(entries.size());
                // All keys are written as strings before any value, so key objects precede value
                // objects.
                for (size_t k = 0; k < entries.size(); ++k) m_out.setItem(ref, k, m_out.string(entries[k].first));
                for (size_t k = 0; k < entries.size(); ++k) {
                    BinaryPlistBuilder::Ref child;
                    if (!write(entries[k].second, depth + 1, child)) return false;
                    m_out.setItem(ref, entries.size() + k, child);
                }
            }
            // Recorded after the children are written; a later meeting of the same node reuses
            // ref.
            m_containers.emplace(v.nodeIdentity(), ref);
            return true;
        }
        }
        return false;
    }

private:
    BinaryPlistBuilder& m_out;
    std::unordered_map<const void*, BinaryPlistBuilder::Ref> m_containers;
};

}  // namespace

// ---------------------------------------------------------------------------
// BinaryPlistBuilder

BinaryPlistBuilder::BinaryPlistBuilder() = default;

// Appends value as width big-endian bytes to m_scalars.
void BinaryPlistBuilder::appendBE(std::uint64_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) m_scalars.push_back(char((value >> (8 * (width - 1 - i))) & 0xFF));
}

// Counts up to 14 sit in the marker's low nibble; 15 and above write nibble 0xF and an integer
// object, so 300 becomes high|0x0F, 0x11, 0x01, 0x2C.
void BinaryPlistBuilder::appendCount(unsigned char high, std::uint64_t count) {
    if (count < 15) {
        m_scalars.push_back(char(high | count));
    } else {
        m_scalars.push_back(char(high | 0x0F));
        const unsigned w = widthFor(count);
        m_scalars.push_back(char(0x10 | sizeCode(w)));
        appendBE(count, w);
    }
}

namespace {

// Most scalars are a few bytes (UIDs, small integers, keys): for them a
// multiply-and-fold over 8-byte words costs far less than a general hash
// set up for long input, which the long ones (data, texts) keep.
std::uint32_t scalarHash(const char* bytes, size_t length) {
    // Inputs over 32 bytes use Qt's qHashBits.
    if (length > 32) return std::uint32_t(qHashBits(bytes, length, 0x9E3779B9u));
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
    while (length >= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
        bytes += 8;
        length -= 8;
    }
    // The tail of up to 7 bytes is zero-padded into one word.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes, length);
    h = (h ^ tail) * 0x94D049BB133111EBull;
    h ^= h >> 29;
    return std::uint32_t(h ^ (h >> 32));
}

// The count of a data object's bytes, read from its marker (and the count
// object that follows a marker of 0x4F).
std::uint64_t payloadLength(const char* marker) {
    // Reads the extended count at marker[2] onwards, its width 2 to the power of marker[1]'s low
    // nibble, as appendCount() writes it.
    const unsigned low = static_cast<unsigned char>(marker[0]) & 0x0F;
    if (low != 0x0F) return low;
    const unsigned width = 1u << (static_cast<unsigned char>(marker[1]) & 0x0F);
    std::uint64_t n = 0;
    for (unsigned i = 0; i < width; ++i) n = (n << 8) | static_cast<unsigned char>(marker[2 + i]);
    return n;
}

}  // namespace

// The encoded scalar sits at the end of m_scalars from `start`: either an
// equal one exists (the new bytes are dropped) or it becomes a new object.
BinaryPlistBuilder::Ref BinaryPlistBuilder::unique(size_t start) {
    const char* bytes = m_scalars.data() + start;
    const size_t length = m_scalars.size() - start;
    // Data goes through uniqueData(), so inline data and data kept in m_shared with equal bytes
    // merge.
    if ((bytes[0] & 0xF0) == 0x40) {
        // Data hash and compare by their bytes alone, stored here or shared.
        const size_t header = length - size_t(payloadLength(bytes));
        return uniqueData(start, QByteArrayView(bytes + header, qsizetype(length - header)), nullptr);
    }
    const std::uint32_t hash = scalarHash(bytes, length);
    // The table holds slot numbers plus one (0 empty) and grows before it would pass half full, so
    // probing always finds an empty entry.
    if (m_table.empty() || 2 * (m_uniqued + 1) > m_table.size()) grow();
    const size_t mask = m_table.size() - 1;
    // Linear probing: an empty entry inserts the new object there, while a match drops the bytes
    // just appended and returns the earlier object's reference.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t entry = m_table[i];
        if (entry == 0) return insert(Slot{start, std::uint32_t(length), hash, Slot::Scalar}, i);
        const Slot& slot = m_slots[entry - 1];
        if (slot.hash == hash && slot.kind() == Slot::Scalar && slot.length == length &&
            std::memcmp(m_scalars.data() + slot.start(), bytes, length) == 0) {
            m_scalars.resize(start);
            return entry - 1;
        }
    }
}

// True for data kept in m_shared, or for an inline scalar whose marker's high nibble is 0x4.
bool BinaryPlistBuilder::isData(const Slot& slot) const {
    return slot.kind() == Slot::SharedData ||
           (slot.kind() == Slot::Scalar && (m_scalars[size_t(slot.start())] & 0xF0) == 0x40);
}

// For shared data slot.length is the index into m_shared; for inline data the payload is the last
// bytes of the encoded object.
bool BinaryPlistBuilder::payloadEquals(const Slot& slot, QByteArrayView payload) const {
    if (slot.kind() == Slot::SharedData) {
        return QByteArrayView(m_shared[slot.length]) == payload;
    }
    const char* bytes = m_scalars.data() + slot.start();
    const size_t length = size_t(payloadLength(bytes));
    return QByteArrayView(bytes + slot.length - length, qsizetype(length)) == payload;
}

// A data object whose marker and count sit at the end of m_scalars from
// headerStart, its bytes following them there or, with `shared`, kept in
// m_shared.
BinaryPlistBuilder::Ref BinaryPlistBuilder::uniqueData(size_t headerStart, QByteArrayView payload,
                                                       const QByteArray* shared) {
    // Hashes only the payload, so equal bytes hash alike wherever they are kept.
    const std::uint32_t hash = scalarHash(payload.data(), size_t(payload.size()));
    if (m_table.empty() || 2 * (m_uniqued + 1) > m_table.size()) grow();
    const size_t mask = m_table.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t entry = m_table[i];
        if (entry == 0) {
            if (!shared)
                return insert(Slot{headerStart, std::uint32_t(m_scalars.size() - headerStart), hash, Slot::Scalar}, i);
            // A shared data object keeps only its marker and count in m_scalars; m_shared holds
            // the QByteArray whose bytes are written at the end.
            m_shared.push_back(*shared);
            return insert(Slot{headerStart, std::uint32_t(m_shared.size() - 1), hash, Slot::SharedData}, i);
        }
        const Slot& slot = m_slots[entry - 1];
        if (slot.hash == hash && isData(slot) && payloadEquals(slot, payload)) {
            // A match drops the header just appended.
            m_scalars.resize(headerStart);
            return entry - 1;
        }
    }
}

// References are positions in m_slots, so they follow the order in which objects were made.
BinaryPlistBuilder::Ref BinaryPlistBuilder::insert(const Slot& slot, size_t probe) {
    const Ref ref = Ref(m_slots.size());
    m_slots.push_back(slot);
    m_table[probe] = ref + 1;
    ++m_uniqued;
    return ref;
}

// Makes room for objects about to be added; scalars is how many may be merged through the table,
// which is sized for them now.
void BinaryPlistBuilder::reserve(std::size_t objects, std::size_t scalars, std::size_t refs,
                                 std::size_t scalarBytes) {
    m_slots.reserve(m_slots.size() + objects);
    m_refs.reserve(m_refs.size() + refs);
    m_scalars.reserve(m_scalars.size() + scalarBytes);
    // The table at the size its growing would reach: at most half full.
    std::size_t size = m_table.empty() ? 64 : m_table.size();
    while (2 * (m_uniqued + scalars + 1) > size) size *= 2;
    // For example, 100 more scalars on an empty builder: 64 doubles to 128, then to 256, since 2 *
    // 101 = 202 exceeds 128 but not 256.
    if (size > m_table.size()) rehash(size);
}

// Keeps the allocations, including the table's size, for reuse; every reference made before
// becomes invalid.
void BinaryPlistBuilder::clear() {
    m_scalars.clear();
    m_shared.clear();
    m_slots.clear();
    m_refs.clear();
    std::fill(m_table.begin(), m_table.end(), 0);
    m_uniqued = 0;
}

// The table starts at 64 entries and doubles, staying a power of two as the masks need.
void BinaryPlistBuilder::grow() { rehash(m_table.empty() ? 64 : 2 * m_table.size()); }

// Reinserts each entry at its hash's place in the new table; size must be a power of two.
void BinaryPlistBuilder::rehash(std::size_t size) {
    std::vector<std::uint32_t> table(size, 0);
    const size_t mask = table.size() - 1;
    for (std::uint32_t entry : m_table) {
        if (entry == 0) continue;
        size_t i = m_slots[entry - 1].hash & mask;
        while (table[i] != 0) i = (i + 1) & mask;
        table[i] = entry;
    }
    m_table = std::move(table);
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::null() {
    const size_t start = m_scalars.size();
    m_scalars.push_back('\x00');
    return unique(start);
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::boolean(bool value) {
    const size_t start = m_scalars.size();
    m_scalars.push_back(value ? '\x09' : '\x08');
    return unique(start);
}

// Negative integers always take 8 bytes; non-negative ones take the least width, so 200 becomes
// 0x10 0xC8.
BinaryPlistBuilder::Ref BinaryPlistBuilder::integer(std::int64_t value) {
    const size_t start = m_scalars.size();
    if (value < 0) {
        m_scalars.push_back('\x13');
        appendBE(std::uint64_t(value), 8);
    } else {
        const unsigned w = widthFor(std::uint64_t(value));
        m_scalars.push_back(char(0x10 | sizeCode(w)));
        appendBE(std::uint64_t(value), w);
    }
    return unique(start);
}

// Above INT64_MAX: a 16-byte integer with a zero high half, which the reader reads back as
// unsigned.
BinaryPlistBuilder::Ref BinaryPlistBuilder::unsignedInteger(std::uint64_t value) {
    if (value <= std::uint64_t(std::numeric_limits<std::int64_t>::max())) return integer(std::int64_t(value));
    const size_t start = m_scalars.size();
    m_scalars.push_back('\x14');
    appendBE(0, 8);
    appendBE(value, 8);
    return unique(start);
}

// The double's bits, big-endian after the marker: 0x23 for reals, 0x33 for dates.
BinaryPlistBuilder::Ref BinaryPlistBuilder::double8(unsigned char marker, double value) {
    const size_t start = m_scalars.size();
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    m_scalars.push_back(static_cast<char>(marker));
    appendBE(bits, 8);
    return unique(start);
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::real(double value) { return double8(0x23, value); }

BinaryPlistBuilder::Ref BinaryPlistBuilder::date(double secondsSince2001) { return double8(0x33, secondsSince2001); }

BinaryPlistBuilder::Ref BinaryPlistBuilder::string(QStringView text) {
    const size_t start = m_scalars.size();
    const size_t n = size_t(text.size());
    const char16_t* units = text.utf16();
    // ASCII text is written one byte per unit under marker 0x5, anything else as big-endian UTF-16
    // under 0x6, counted in units.
    if (QtPrivate::isAscii(text)) {
        appendCount(0x50, std::uint64_t(n));
        const size_t at = m_scalars.size();
        m_scalars.resize(at + n);
        char* p = m_scalars.data() + at;
        for (size_t i = 0; i < n; ++i) p[i] = char(units[i]);
    } else {
        appendCount(0x60, std::uint64_t(n));
        const size_t at = m_scalars.size();
        m_scalars.resize(at + 2 * n);
        qToBigEndian<char16_t>(units, qsizetype(n), m_scalars.data() + at);
    }
    return unique(start);
}

// Copies the bytes inline after marker and count.
BinaryPlistBuilder::Ref BinaryPlistBuilder::data(QByteArrayView bytes) {
    const size_t start = m_scalars.size();
    appendCount(0x40, std::uint64_t(bytes.size()));
    m_scalars.append(bytes.data(), size_t(bytes.size()));
    return unique(start);
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::data(const QByteArray& bytes) {
    // Short ones cost less copied than kept.
    if (bytes.size() < kSharedDataFrom) return data(QByteArrayView(bytes));
    // Larger arrays keep only marker and count in m_scalars; their bytes are written out from the
    // QByteArray itself.
    const size_t start = m_scalars.size();
    appendCount(0x40, std::uint64_t(bytes.size()));
    return uniqueData(start, bytes, &bytes);
}

// The UID width is the least of 1, 2, 4 or 8 bytes, stored in the marker as width - 1.
BinaryPlistBuilder::Ref BinaryPlistBuilder::uid(std::uint64_t value) {
    const size_t start = m_scalars.size();
    const unsigned w = widthFor(value);
    m_scalars.push_back(char(0x80 | (w - 1)));
    appendBE(value, w);
    return unique(start);
}

// Containers are never merged; their refCount references start as 0 until setItem() fills them, a
// dictionary's keys taking the first half and its values the second.
BinaryPlistBuilder::Ref BinaryPlistBuilder::container(bool isArray, size_t refCount) {
    const Ref ref = Ref(m_slots.size());
    m_slots.push_back(Slot{m_refs.size(), std::uint32_t(refCount), 0, isArray ? Slot::Array : Slot::Dictionary});
    m_refs.resize(m_refs.size() + refCount, 0);
    return ref;
}

BinaryPlistBuilder::Ref BinaryPlistBuilder::array(size_t count) { return container(true, count); }

BinaryPlistBuilder::Ref BinaryPlistBuilder::dictionary(size_t count) { return container(false, 2 * count); }

// slot counts from the container's first reference and must be below the count given when it was
// made.
void BinaryPlistBuilder::setItem(Ref container, size_t slot, Ref item) {
    m_refs[m_slots[container].start() + slot] = item;
}

// Where the objects go: the reference and offset widths and the offset
// table's place, worked out before anything is written so that every byte
// is written once.
struct BinaryPlistBuilder::Layout {
    // Both widths start at 1 and tableOffset at the 8-byte header before layout() adds the
    // objects.
    unsigned refSize = 1, offsetSize = 1;
    std::uint64_t tableOffset = 8, total = 0;
};

namespace {

// A marker with the count of n items or bytes: the count in the marker's
// low bits, or after it as an integer object.
std::uint64_t markerLength(std::uint64_t n) { return 1 + (n < 15 ? 0 : 1 + widthFor(n)); }

// For dictionaries refs is halved, since the marker counts entries.
std::uint64_t containerSize(bool dictionary, std::uint32_t refs, unsigned refSize) {
    return markerLength(dictionary ? refs / 2 : refs) + std::uint64_t(refs) * refSize;
}

std::uint64_t sharedDataSize(qsizetype size) { return markerLength(std::uint64_t(size)) + std::uint64_t(size); }

// Output straight into a buffer of the final size.
class MemoryOut {
public:
    // Writes without checks into a buffer that layout() sized exactly.
    explicit MemoryOut(unsigned char* p) : m_p(p) {}
    void put(const void* bytes, size_t n) {
        std::memcpy(m_p, bytes, n);
        m_p += n;
    }
    void put(unsigned char byte) { *m_p++ = byte; }
    bool ok() const { return true; }

private:
    unsigned char* m_p;
};

// Output handed to a sink a buffer at a time.
class SinkOut {
public:
    // Collects pieces in a 64 KiB buffer and passes it to the sink whenever it fills.
    explicit SinkOut(const BinaryPlistBuilder::Sink& sink) : m_sink(sink), m_buffer(new char[kBuffer]) {}
    void put(const void* bytes, size_t n) {
        // Most pieces are a few bytes that fit in the room left.
        if (n < kBuffer - m_used) {
            std::memcpy(m_buffer.get() + m_used, bytes, n);
            m_used += n;
            return;
        }
        const auto* p = static_cast<const char*>(bytes);
        while (n > 0) {
            const size_t take = std::min(kBuffer - m_used, n);
            std::memcpy(m_buffer.get() + m_used, p, take);
            m_used += take;
            p += take;
            n -= take;
            if (m_used == kBuffer) flush();
        }
    }
    void put(unsigned char byte) { put(&byte, 1); }
    bool flush() {
        // After one failed sink call nothing more is passed on and ok() stays false.
        if (m_ok && m_used != 0) m_ok = m_sink(m_buffer.get(), m_used);
        m_used = 0;
        return m_ok;
    }
    bool ok() const { return m_ok; }

private:
    static constexpr size_t kBuffer = 64 * 1024;
    // Held by reference: the sink must outlive this object.
    const BinaryPlistBuilder::Sink& m_sink;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

template <typename Out>
void putBE(Out& out, std::uint64_t value, unsigned width) {
    unsigned char bytes[8];
    for (unsigned i = 0; i < width; ++i) bytes[i] = (unsigned char)((value >> (8 * (width - 1 - i))) & 0xFF);
    out.put(bytes, width);
}

}  // namespace

// For shared data s.length is the m_shared index, so the size comes from the held array.
std::uint64_t BinaryPlistBuilder::encodedSize(const Slot& s, unsigned refSize) const {
    switch (s.kind()) {
    case Slot::Scalar: return s.length;
    case Slot::SharedData: return sharedDataSize(m_shared[s.length].size());
    default: return containerSize(s.kind() == Slot::Dictionary, s.length, refSize);
    }
}

// References must name every object, so refSize comes from the object count; offsets must reach
// tableOffset, known only after summing the object sizes with that refSize. 300 objects, for
// example, get 2-byte references.
BinaryPlistBuilder::Layout BinaryPlistBuilder::layout() const {
    Layout l;
    l.refSize = widthFor(m_slots.size());
    for (const Slot& s : m_slots) l.tableOffset += encodedSize(s, l.refSize);
    l.offsetSize = widthFor(l.tableOffset);
    // Header and objects, one offset per object, then the 32-byte trailer.
    l.total = l.tableOffset + m_slots.size() * l.offsetSize + 32;
    return l;
}

// "bplist00", the objects in order, the offset table, the trailer.
template <typename Out>
void BinaryPlistBuilder::writeAll(Ref top, const Layout& l, Out& out) const {
    // Objects go out in slot order, the order the offsets below assume.
    out.put("bplist00", 8);
    for (const Slot& s : m_slots) {
        // Stops early once the sink has failed; the caller learns of it through flush().
        if (!out.ok()) return;
        switch (s.kind()) {
        case Slot::Scalar: out.put(m_scalars.data() + s.start(), s.length); break;
        case Slot::SharedData: {
            const QByteArray& bytes = m_shared[s.length];
            // Only marker and count come from m_scalars, as markerLength() measures them.
            out.put(m_scalars.data() + s.start(), size_t(markerLength(std::uint64_t(bytes.size()))));
            out.put(bytes.constData(), size_t(bytes.size()));
            break;
        }
        default: {
            const bool isArray = s.kind() == Slot::Array;
            const std::uint64_t n = isArray ? s.length : s.length / 2;
            const unsigned char high = isArray ? 0xA0 : 0xD0;
            if (n < 15) {
                out.put((unsigned char)(high | n));
            } else {
                out.put((unsigned char)(high | 0x0F));
                out.put((unsigned char)(0x10 | sizeCode(widthFor(n))));
                putBE(out, n, widthFor(n));
            }
            for (std::uint32_t k = 0; k < s.length; ++k) putBE(out, m_refs[s.start() + k], l.refSize);
        }
        }
    }
    // Offsets are summed with the same encodedSize() that layout() used, so they match the bytes
    // written.
    std::uint64_t at = 8;
    for (const Slot& s : m_slots) {
        putBE(out, at, l.offsetSize);
        at += encodedSize(s, l.refSize);
    }
    // The trailer in the layout checkTrailer() reads.
    const unsigned char unused[6] = {};
    out.put(unused, 6);
    out.put((unsigned char)l.offsetSize);
    out.put((unsigned char)l.refSize);
    putBE(out, m_slots.size(), 8);
    putBE(out, top, 8);
    putBE(out, l.tableOffset, 8);
}

// Fails for a top that names no object or a total beyond QByteArray's reach.
std::optional<QByteArray> BinaryPlistBuilder::finish(Ref top) const {
    if (top >= m_slots.size()) return std::nullopt;
    const Layout l = layout();
    if (l.total > std::uint64_t(std::numeric_limits<qsizetype>::max())) return std::nullopt;
    QByteArray bytes(qsizetype(l.total), Qt::Uninitialized);
    MemoryOut out(reinterpret_cast<unsigned char*>(bytes.data()));
    writeAll(top, l, out);
    return bytes;
}

// Streams the plist through sink; false when top names no object or a sink call fails.
bool BinaryPlistBuilder::finish(Ref top, const Sink& sink) const {
    if (top >= m_slots.size()) return false;
    SinkOut out(sink);
    writeAll(top, layout(), out);
    return out.flush();
}

// reader points into bytes or file, which are declared before it and so are built first and
// destroyed last.
struct LazyBinaryPlist::Impl {
    QByteArray bytes;
    std::unique_ptr<FileWindows> file;
    BinaryReader reader;
    explicit Impl(QByteArray b)
        : bytes(std::move(b)), reader(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size()) {}
    explicit Impl(std::unique_ptr<FileWindows> f) : file(std::move(f)), reader(file.get()) {}
};

LazyBinaryPlist::LazyBinaryPlist(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
LazyBinaryPlist::~LazyBinaryPlist() = default;

// Checks header, trailer and offset table now and starts counting reached bytes; any exception,
// such as an allocation failure, gives nullptr.
std::shared_ptr<LazyBinaryPlist> LazyBinaryPlist::open(QByteArray bytes) {
    try {
        auto impl = std::make_unique<Impl>(std::move(bytes));
        if (!impl->reader.open()) return nullptr;
        impl->reader.countReached();
        return std::shared_ptr<LazyBinaryPlist>(new LazyBinaryPlist(std::move(impl)));
    } catch (const std::exception&) {  // out of memory
        return nullptr;
    }
}

// Only regular files of at most maxBytes; once FileWindows exists, destroying impl on a later
// failure closes the descriptor.
std::shared_ptr<LazyBinaryPlist> LazyBinaryPlist::openFile(const QString& path, std::uint64_t maxBytes) {
    try {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || std::uint64_t(st.st_size) > maxBytes) {
            ::close(fd);
            return nullptr;
        }
        auto file = std::make_unique<FileWindows>(fd, std::uint64_t(st.st_size));
        auto impl = std::make_unique<Impl>(std::move(file));
        if (!impl->reader.open()) return nullptr;
        impl->reader.countReached();
        return std::shared_ptr<LazyBinaryPlist>(new LazyBinaryPlist(std::move(impl)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::uint64_t LazyBinaryPlist::top() const { return d->reader.top(); }
std::uint64_t LazyBinaryPlist::objectCount() const { return d->reader.objectCount(); }
std::uint64_t LazyBinaryPlist::reachedBytes() const { return d->reader.reachedBytes(); }

// Reads one object and all it reaches; shared objects read earlier come from the reader's cache.
std::optional<PlistValue> LazyBinaryPlist::object(std::uint64_t index) {
    try {
        PlistValue out;
        if (!d->reader.read(index, out)) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<LazyBinaryPlist::Container> LazyBinaryPlist::container(std::uint64_t index) const {
    try {
        Container c;
        if (!d->reader.containerRefs(index, c.dictionary, c.refs)) return std::nullopt;
        return c;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------
// Binary plists looked at in place

std::optional<BinaryPlistView> BinaryPlistView::open(std::string_view bytes) {
    // Nothing is copied: the view points into bytes, which must outlive it.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    BinaryPlistTrailer trailer;
    // Only header and trailer are checked here; each object is looked at only when asked for.
    if (bytes.size() < kBinaryPlistLeast || std::memcmp(p, "bplist0", 7) != 0 ||
        !checkTrailer(p + bytes.size() - 32, bytes.size(), trailer))
        return std::nullopt;
    return BinaryPlistView(p, trailer);
}

// Decodes only what the marker gives: the kind, the count and a pointer to payload or references.
// An index or offset out of range yields the default Object.
BinaryPlistView::Object BinaryPlistView::object(std::uint64_t index) const {
    Object o;
    if (index >= m_trailer.numObjects) return o;
    std::uint64_t pos = be(m_bytes + m_trailer.tableOffset + index * m_trailer.offsetSize, unsigned(m_trailer.offsetSize));
    if (pos < 8 || pos >= m_trailer.tableOffset) return o;
    const unsigned char marker = m_bytes[pos++];
    const unsigned hi = marker >> 4, lo = marker & 0x0F;
    const std::uint64_t room = m_trailer.tableOffset - pos;  // bytes left before the offset table
    switch (hi) {
    case 0x1:
        // Sixteen bytes are no integer of the int64 range: Other.
        if (lo > 3) {
            o.kind = Kind::Other;
        } else if ((std::uint64_t(1) << lo) <= room) {
            o.value = be(m_bytes + pos, 1u << lo);
            o.kind = Kind::Integer;
        }
        return o;
    case 0x8:
        // A UID of more than 8 bytes is none the reader reads.
        if (lo + 1u > 8 || lo + 1u > room) return o;
        o.value = be(m_bytes + pos, lo + 1);
        o.kind = Kind::Uid;
        return o;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xD: {
        std::uint64_t n;
        const auto at = [this](std::uint64_t from, std::uint64_t) { return m_bytes + from; };
        // The lambda does no range checks: readCount() tests each range against tableOffset before
        // reading, and all bytes are in memory.
        if (!readCount(lo, pos, n, m_trailer.tableOffset, at)) return o;
        const std::uint64_t unit = hi == 0x6 ? 2 : hi == 0xA ? m_trailer.refSize : hi == 0xD ? 2 * m_trailer.refSize : 1;
        // The payload must fit before the offset table; an array of 3 with 2-byte references, for
        // example, needs 6 bytes.
        if (n > (m_trailer.tableOffset - pos) / unit) return o;
        o.kind = hi == 0x4   ? Kind::Data
                 : hi == 0x5 ? Kind::Latin1String
                 : hi == 0x6 ? Kind::Utf16String
                 : hi == 0xA ? Kind::Array
                             : Kind::Dictionary;
        o.count = n;
        o.payload = m_bytes + pos;
        return o;
    }
    default:
        o.kind = Kind::Other;
        return o;
    }
}

// For a dictionary, k below count names a key and count + k its value; a reference past the object
// count gives nullopt.
std::optional<std::uint64_t> BinaryPlistView::reference(const Object& container, std::uint64_t k) const {
    const std::uint64_t refs = container.kind == Kind::Array        ? container.count
                               : container.kind == Kind::Dictionary ? 2 * container.count
                                                                    : 0;
    if (k >= refs) return std::nullopt;
    const std::uint64_t ref = be(container.payload + k * m_trailer.refSize, unsigned(m_trailer.refSize));
    if (ref >= m_trailer.numObjects) return std::nullopt;
    return ref;
}

// Matches ascii against a Latin-1 string byte for byte, or against a UTF-16 string whose high
// bytes are all zero.
bool BinaryPlistView::isText(const Object& o, std::string_view ascii) {
    if (o.count != ascii.size()) return false;
    if (o.kind == Kind::Latin1String) return std::memcmp(o.payload, ascii.data(), ascii.size()) == 0;
    if (o.kind != Kind::Utf16String) return false;
    for (size_t i = 0; i < ascii.size(); ++i)
        if (o.payload[2 * i] != 0 || o.payload[2 * i + 1] != static_cast<unsigned char>(ascii[i])) return false;
    return true;
}

// Scans every key and keeps the last match, as dictionary() keeps the last value; a bad key
// reference anywhere, or a bad value reference for a match, yields the default Object.
std::optional<BinaryPlistView::Object> BinaryPlistView::find(const Object& dictionary, std::string_view key) const {
    if (dictionary.kind != Kind::Dictionary) return std::nullopt;
    std::optional<Object> found;
    for (std::uint64_t k = 0; k < dictionary.count; ++k) {
        const std::optional<std::uint64_t> keyRef = reference(dictionary, k);
        // A key that names no object spoils the dictionary.
        if (!keyRef) return Object();
        if (!isText(object(*keyRef), key)) continue;
        const std::optional<std::uint64_t> value = reference(dictionary, dictionary.count + k);
        found = value ? object(*value) : Object();
    }
    return found;
}

// Decodes the whole plist in memory; bytes need only outlive the call.
std::optional<PlistValue> readBinaryPlist(std::string_view bytes) {
    try {
        BinaryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return reader.run();
    } catch (const std::exception&) {  // out of memory
        return std::nullopt;
    }
}

std::optional<PlistValue> readXmlPlist(const QByteArray& bytes) {
    try {
        XmlReader reader(bytes);
        return reader.run();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Binary when the bytes begin with "bplist0", otherwise read as XML.
std::optional<PlistValue> readPlist(std::string_view bytes) {
    if (bytes.size() >= 7 && bytes.substr(0, 7) == "bplist0") return readBinaryPlist(bytes);
    return readXmlPlist(QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::optional<PlistValue> readPlist(const QByteArray& bytes) {
    return readPlist(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// A tree nested beyond kPlistMaxDepth, or an exception such as an allocation failure, gives
// nullopt.
std::optional<QByteArray> writeBinaryPlist(const PlistValue& root) {
    try {
        BinaryPlistBuilder builder;
        TreeWriter writer(builder);
        BinaryPlistBuilder::Ref top;
        if (!writer.write(root, 0, top)) return std::nullopt;
        return builder.finish(top);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace platform
