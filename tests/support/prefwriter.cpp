/*
 * Writes and reads preference files as a sequence of records through the shell's record writer and
 * reader: a header item, a counted list of numbers, a counted list of strings in which slots
 * listed in blockSlots are blocks and the rest are items, and an optional counted list of string
 * pairs. BuildPrefFile and DecodePrefFile walk the same order, so a file built with the preference
 * key decodes with the same blockSlots and hasPairs. The Raw and Bytes helpers make single records
 * to splice into damaged files.
 */
#include "support/prefwriter.h"

#include "foundation/enigma.h"
#include "platform/binarystream.h"
#include "shell/prefrecords.h"
#include "support/temphome.h"

#include <gtest/gtest.h>

namespace testsupport {

PrefFileSpec NotebookPrefSpec() {
    PrefFileSpec s;
    s.header = "pref:2";
    s.ints.assign(101, 0);
    s.strings.assign(41, "");
    s.blockSlots = {17, 18, 19};
    s.hasPairs = true;
    return s;
}

PrefFileSpec PrefExSpec() {
    PrefFileSpec s;
    s.header = "pref";
    s.ints.assign(31, 0);
    s.strings.assign(10, "");
    s.blockSlots = {1};
    return s;
}

std::string BuildPrefFile(const PrefFileSpec& spec) { return BuildPrefFile(spec, Enigma::PrefKey()); }

std::string BuildPrefFile(const PrefFileSpec& spec, const std::string& key) {
    shell::PrefRecordWriter w(key);
    w.writeItem(spec.header);
    // intCount overrides the announced count, so a file can announce more or fewer numbers than
    // follow it.
    w.writeNumber(spec.intCount.value_or(static_cast<int64_t>(spec.ints.size())));
    for (int64_t v : spec.ints) w.writeNumber(v);
    w.writeNumber(spec.stringCount.value_or(static_cast<int64_t>(spec.strings.size())));
    for (size_t i = 0; i < spec.strings.size(); ++i) {
        if (spec.blockSlots.count(static_cast<int>(i))) w.writeBlock(spec.strings[i]);
        else w.writeItem(spec.strings[i]);
    }
    if (spec.hasPairs) {
        // By default this is half the flat list, so five entries announce 2, yet all five are
        // written.
        w.writeNumber(spec.pairCount.value_or(static_cast<int64_t>(spec.pairs.size() / 2)));
        for (const auto& p : spec.pairs) w.writeItem(p);
    }
    EXPECT_FALSE(w.failed()) << "a value of the test file does not fit its record";
    return w.data();
}

void WritePrefFile(const platform::FolderItem& f, const PrefFileSpec& spec) {
    writeTestFile(f, BuildPrefFile(spec));
}

DecodedPrefFile DecodePrefFile(const std::string& data, const std::set<int>& blockSlots, bool hasPairs) {
    DecodedPrefFile out;
    PrefFileSpec& s = out.spec;
    s.blockSlots = blockSlots;
    s.hasPairs = hasPairs;
    shell::PrefRecordReader r(data, Enigma::PrefKey());
    int64_t n = 0;
    // Each failed read returns at once with decoded false and what was read up to that point.
    if (!r.readItem(s.header) || !r.readNumber(n)) return out;
    for (int64_t i = 0; i < n; ++i) {
        int64_t v = 0;
        if (!r.readNumber(v)) return out;
        s.ints.push_back(v);
    }
    if (!r.readNumber(n)) return out;
    for (int64_t i = 0; i < n; ++i) {
        std::string v;
        if (!(blockSlots.count(static_cast<int>(i)) ? r.readBlock(v) : r.readItem(v))) return out;
        s.strings.push_back(std::move(v));
    }
    if (hasPairs) {
        if (!r.readNumber(n)) return out;
        for (int64_t i = 0; i < 2 * n; ++i) {
            std::string v;
            if (!r.readItem(v)) return out;
            s.pairs.push_back(std::move(v));
        }
    }
    // Whatever the reader did not consume becomes trailing.
    out.trailing = data.substr(data.size() - r.remaining());
    out.decoded = true;
    return out;
}

std::string RawItem(uint8_t lengthByte, std::string_view value) {
    return std::string(1, static_cast<char>(lengthByte)) + Enigma::Encode(value, Enigma::PrefKey());
}

std::string RawBlock(int32_t length, std::string_view value) {
    platform::BinaryWriter w;
    w.writeInt32(length);
    w.writeBytes(Enigma::Encode(value, Enigma::PrefKey()));
    return w.take();
}

std::string ItemBytes(std::string_view value) {
    // The length byte is twice the value's byte count: "42" gets 4.
    return RawItem(static_cast<uint8_t>(2 * value.size()), value);
}

std::string NumberBytes(int64_t value) { return ItemBytes(std::to_string(value)); }

std::string BlockBytes(std::string_view value) { return RawBlock(static_cast<int32_t>(2 * value.size()), value); }

} // namespace testsupport
