// Seeds of the preference target: the first byte names the file (0
// "prefEx3", 1 "prefEx", 2 "pref3", 3 "pref2", 4 "pref"), the rest is a file
// the preference writer makes.
#include "seeds.h"

#include "support/prefwriter.h"

namespace {

// Each seed is one selector byte naming the preference file, followed by the bytes `BuildPrefFile`
// makes from spec.
void writePref(const std::string& folder, const std::string& name, char file, const testsupport::PrefFileSpec& spec) {
    fuzzing::writeSeed(folder, name, std::string(1, file) + testsupport::BuildPrefFile(spec));
}

} // namespace

QM_FUZZ_SEEDS(prefrecords) {
    // The default spec is written first under selector 0; the same object is then changed and
    // written under selector 1.
    testsupport::PrefFileSpec own = testsupport::PrefExSpec();
    writePref(folder, "prefEx3-defaults", 0, own);
    own.ints[4] = 1;
    own.ints[5] = 0;
    own.strings[0] = "ttxt";
    own.strings[1] = "/home/user/Documents";
    writePref(folder, "prefEx-old-name", 1, own);

    // One notebook spec runs through three stages. Defaults go under selector 2. With pairs and
    // strings added, it goes under both 2 and 3. With `strings[12]` set to a colon-separated path,
    // it goes under 4.
    testsupport::PrefFileSpec notebook = testsupport::NotebookPrefSpec();
    writePref(folder, "pref3-defaults", 2, notebook);
    notebook.ints[29] = 2;
    // Pairs are flat, alternating key and value; the second value is non-ASCII.
    notebook.pairs = {"key1", "value1", "key2", "値"};
    notebook.strings[13] = "data";
    notebook.strings[17] = "/Applications/Quilmeret";
    notebook.strings[19] = "/home/user/書類";
    notebook.strings[22] = "Osaka";
    writePref(folder, "pref3-pairs", 2, notebook);
    writePref(folder, "pref2-pairs", 3, notebook);
    notebook.strings[12] = "Macintosh HD:Users:user:";
    writePref(folder, "pref-first-generation", 4, notebook);

    // Shapes a mutation rarely reaches (also kept in tests/data/fuzz).
    using testsupport::BlockBytes;
    using testsupport::ItemBytes;
    using testsupport::NumberBytes;
    using testsupport::RawBlock;
    // Count texts at or just past the 32-bit signed and unsigned limits and the 64-bit signed
    // limit, plus a negative one and an exponent form. Each is placed where three layouts read a
    // count: of integers, of strings and of pairs.
    for (const char* count : {"2147483647", "2147483648", "4294967295", "9223372036854775807", "-1", "1e300"}) {
        const std::string c = count;
        fuzzing::writeSeed(folder, "shape-int-count-" + c, std::string(1, 0) + ItemBytes("pref") + ItemBytes(c) + NumberBytes(1));
        fuzzing::writeSeed(folder, "shape-string-count-" + c,
                           std::string(1, 0) + ItemBytes("pref") + NumberBytes(0) + ItemBytes(c) + ItemBytes("a") + BlockBytes("/b"));
        fuzzing::writeSeed(folder, "shape-pair-count-" + c,
                           std::string(1, 3) + ItemBytes("pref:2") + NumberBytes(0) + NumberBytes(0) + ItemBytes(c) + ItemBytes("k") +
                               ItemBytes("v"));
    }
    // Each declared block length (extremes, -1, 65536) disagrees with the two bytes the block
    // actually holds.
    for (int32_t length : {INT32_MAX, INT32_MIN, -1, 0x10000}) {
        fuzzing::writeSeed(folder, "shape-block-length-" + std::to_string(length),
                           std::string(1, 0) + ItemBytes("pref") + NumberBytes(0) + NumberBytes(2) + ItemBytes("a") + RawBlock(length, "xx"));
    }
    // An item whose declared length, 255, exceeds the three bytes that follow.
    fuzzing::writeSeed(folder, "shape-item-longer-than-file", std::string(1, 2) + testsupport::RawItem(255, "abc"));
    // Declares 1000 pairs and then supplies 2000 zero bytes, two per declared pair.
    std::string manyPairs = std::string(1, 2) + ItemBytes("pref:2") + NumberBytes(0) + NumberBytes(0) + NumberBytes(1000);
    for (int i = 0; i < 2000; ++i) manyPairs += std::string(1, '\0');
    fuzzing::writeSeed(folder, "shape-empty-pairs", manyPairs);
}
