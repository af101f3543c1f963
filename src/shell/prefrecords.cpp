/*
 * Reads and rewrites preference files as a chain of enciphered records, always in the same order:
 * header, integer section, string section, then pairs when the layout has them. Each section's
 * count is read before its records. PrefRecordReader turns any short or overlong record into a
 * failure that sticks, so ReadPrefFile stops at the first bad record and keeps the slots it has
 * already filled. RewritePrefStrings walks the same order only to find byte offsets, and splices
 * re-encoded string records between copied runs of the original bytes.
 */
#include "shell/prefrecords.h"

#include "foundation/enigma.h"
#include "shell/app.h"
#include "platform/yield.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

namespace shell {

platform::FolderItem PrefFolder() {
    return platform::SpecialFolder::Preferences().child(kPrefFolderName);
}

std::string ReadFailureNote(const platform::FolderItem& f) {
    if (const int error = platform::readFailure(f)) return platform::failureNote(error);
    // A plain file that read at a second look failed at the first all the same.
    return f.isRegularFile() ? platform::failureNote(EIO) : "（ファイルではありません）";
}

std::optional<std::string> ReadPlainFile(const platform::FolderItem& f) {
    // Reading one byte past the limit lets ReadPrefFile refuse a too-large file by its size alone.
    return f.isRegularFile() ? platform::readFile(f, kSettingsFileMaxBytes + 1) : std::nullopt;
}

PrefRecordWriter::PrefRecordWriter(std::string key) : key_(std::move(key)) {}

bool PrefRecordWriter::writeItem(std::string_view value) {
    // The limit is checked on the plain value, before enciphering; the length byte then holds the
    // enciphered size.
    if (value.size() > kPrefItemMaxBytes) {
        failed_ = true;
        return false;
    }
    std::string enc = Enigma::Encode(value, key_);
    out_.writeUInt8(static_cast<uint8_t>(enc.size()));
    out_.writeBytes(enc);
    return true;
}

bool PrefRecordWriter::writeNumber(int64_t value) { return writeItem(std::to_string(value)); }

bool PrefRecordWriter::writeBlock(std::string_view value) {
    if (value.size() > kPrefBlockMaxBytes) {
        failed_ = true;
        return false;
    }
    std::string enc = Enigma::Encode(value, key_);
    out_.writeInt32(static_cast<int32_t>(enc.size()));
    out_.writeBytes(enc);
    return true;
}

PrefRecordReader::PrefRecordReader(std::string_view data, std::string key)
    : key_(std::move(key)), in_(data) {}

bool PrefRecordReader::readItem(std::string& out) {
    // Once failed, the reader answers false for good, so a caller can chain reads and test only
    // the last one.
    if (failed_ || in_.atEnd()) {
        failed_ = true;
        return false;
    }
    const uint8_t n = in_.readUInt8();
    // The bytes are taken only after this check, so a length that runs past the data's end
    // consumes nothing more.
    if (n > in_.remaining()) {
        failed_ = true;
        return false;
    }
    out = Enigma::Decode(in_.readBytes(n), key_);
    return true;
}

bool PrefRecordReader::readNumber(int64_t& out) {
    std::string text;
    if (!readItem(text)) return false;
    // Text that is no number still counts as a record read, giving 0, so a garbled number does not
    // stop the file.
    out = PrefNumberFromText(text);
    return true;
}

bool PrefRecordReader::readBlock(std::string& out) {
    if (failed_ || in_.remaining() < 4) {
        failed_ = true;
        return false;
    }
    const int32_t n = in_.readInt32();
    if (n < 0 || static_cast<uint64_t>(n) > in_.remaining()) {
        failed_ = true;
        return false;
    }
    out = Enigma::Decode(in_.readBytes(n), key_);
    return true;
}

int64_t PrefNumberFromText(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    text.remove_prefix(i);
    // from_chars takes neither leading blanks nor a plus sign, so both are stripped here first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;

    int64_t exact = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), exact);
    // A plain integer is taken exactly; text the integer parse does not consume whole, such as
    // "12.7" or "1e3", falls through to the double parse.
    if (ec == std::errc() && p == text.data() + text.size()) return exact;

    double d = 0;
    auto [pd, ecd] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ecd == std::errc::result_out_of_range) {
        // Keep the sign of an overflowing number.
        return text.front() == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    if (ecd != std::errc() || std::isnan(d)) return 0;
    // Truncation is toward zero: "12.7" gives 12 and "-3.9" gives -3; an infinity passes on to the
    // clamps below.
    d = std::trunc(d);
    // Doubles at or beyond the edges of the int64_t range are clamped instead of going through the
    // cast.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

PrefReadResult ReadPrefFile(std::string_view data, const PrefFileLayout& layout,
                            const PrefFileTargets& targets, const std::string& key) {
    PrefReadResult res;
    if (data.size() > kSettingsFileMaxBytes) return res;
    PrefRecordReader r(data, key);

    // Each early return hands back the header and counts read so far, with complete still false.
    if (!r.readItem(res.header)) return res;

    // Integer section.
    if (!r.readNumber(res.intCount)) return res;
    for (int64_t i = 0; i < res.intCount; ++i) {
        int64_t v = 0;
        if (!r.readNumber(v)) return res;
        // Records beyond the target's size are still read, so the stream stays lined up for the
        // next section.
        if (targets.ints && static_cast<uint64_t>(i) < targets.ints->size())
            (*targets.ints)[static_cast<size_t>(i)] = v;
        platform::Yield();
    }

    // String section.
    if (!r.readNumber(res.stringCount)) return res;
    for (int64_t i = 0; i < res.stringCount; ++i) {
        std::string v;
        const bool isBlock = i <= std::numeric_limits<int>::max() && layout.blockSlots.count(static_cast<int>(i));
        if (!(isBlock ? r.readBlock(v) : r.readItem(v))) return res;
        if (targets.strings && static_cast<uint64_t>(i) < targets.strings->size()) {
            (*targets.strings)[static_cast<size_t>(i)] = std::move(v);
            // stringsRead is one past the highest slot filled, e.g. 3 after slots 0 to 2.
            res.stringsRead = static_cast<size_t>(i) + 1;
        }
        platform::Yield();
    }

    // Pair section.
    if (layout.hasPairs) {
        if (!r.readNumber(res.pairCount)) return res;
        if (res.pairCount > 0 && targets.pairs) {
            // The array grows as items are read, not by the count: a count
            // the file does not bear out costs nothing, and every item read
            // takes at least one byte of the file.
            std::vector<std::string> pairs;
            // Example: a count of 1000 with 10 bytes left asks for at most 20 items; if only 5
            // read, pairsRead is 5 and the array holds 6.
            const uint64_t wanted = 2 * std::min<uint64_t>(static_cast<uint64_t>(res.pairCount), r.remaining());
            bool whole = true;
            for (uint64_t i = 0; i < wanted && whole; ++i) {
                std::string v;
                whole = r.readItem(v);
                if (whole) pairs.push_back(std::move(v));
                platform::Yield();
            }
            res.pairsRead = pairs.size();
            // A file cut short keeps the pairs read, the last one made whole.
            pairs.resize(pairs.size() + pairs.size() % 2);
            *targets.pairs = std::move(pairs);
            // A short read or a clamped count leaves complete false, though the targets keep what
            // was read.
            if (!whole || wanted < 2 * static_cast<uint64_t>(res.pairCount)) return res;
        }
    }
    res.complete = true;
    return res;
}

PrefSlotRewrite RewritePrefStrings(std::string_view data, const PrefFileLayout& layout, const std::string& key,
                                   const PrefSlotChange& change) {
    PrefSlotRewrite res;
    if (data.size() > kSettingsFileMaxBytes) return res;
    PrefRecordReader r(data, key);
    const auto offset = [&] { return data.size() - r.remaining(); };
    std::string out;
    size_t copiedUpTo = 0;  // bytes of data before this are in out

    std::string item;
    int64_t count = 0;
    // Header and integer records are only stepped over; their bytes reach out in the copied runs.
    if (!r.readItem(item) || !r.readNumber(count)) return res;
    // Each record takes at least one byte: a count beyond the data ends at
    // the first record that is not there.
    for (int64_t i = 0; i < count; ++i)
        if (!r.readItem(item)) return res;

    if (!r.readNumber(count)) return res;
    for (int64_t i = 0; i < count; ++i) {
        const size_t start = offset();
        const bool isBlock = i <= std::numeric_limits<int>::max() && layout.blockSlots.count(static_cast<int>(i));
        std::string value;
        if (!(isBlock ? r.readBlock(value) : r.readItem(value))) return res;
        if (i > std::numeric_limits<int>::max()) continue;
        // Example: changing slot 1 of three appends data up to slot 1's start, then the new
        // record, and moves copiedUpTo past the old slot 1.
        std::optional<std::string> changed = change(static_cast<int>(i), value);
        if (!changed) continue;
        PrefRecordWriter one(key);
        if (!(isBlock ? one.writeBlock(*changed) : one.writeItem(*changed))) {
            // Unfit leaves data empty; no partly rewritten file is handed back.
            res.status = PrefSlotRewrite::Status::Unfit;
            return res;
        }
        out.append(data.substr(copiedUpTo, start - copiedUpTo));
        out += one.data();
        copiedUpTo = offset();
    }

    if (layout.hasPairs) {
        // The pairs are read through only to show that the file is whole; a damaged tail makes the
        // result Damaged even after slots were spliced.
        if (!r.readNumber(count)) return res;
        for (int64_t i = 0; i < count; ++i)
            if (!r.readItem(item) || !r.readItem(item)) return res;
    }
    out.append(data.substr(copiedUpTo));
    res.status = PrefSlotRewrite::Status::Done;
    res.data = std::move(out);
    return res;
}

} // namespace shell
