// "btag.txt" of a tag text folder, naming the target's two pictures, in the
// open panel's encodings (a first byte below 5 is the encoding row).
#include "seeds.h"

#include "foundation/textenco.h"

#include <string>

QM_FUZZ_SEEDS(btagtext) {
    const std::string text = "会議\ttext\n\ta.png\nmemo\tTEXT\n\tb.png\n\tmissing.png\n\t../a.png\n\ta.png\n";
    fuzzing::writeSeed(folder, "utf8", text);
    fuzzing::writeSeed(folder, "utf16", std::string(1, '\1') + TextEnco::gEncText(text, "UTF-8", "UTF-16"));
    fuzzing::writeSeed(folder, "sjis", std::string(1, '\2') + TextEnco::gEncText(text, "UTF-8", "Shift-JIS"));
    fuzzing::writeSeed(folder, "euc", std::string(1, '\3') + TextEnco::gEncText(text, "UTF-8", "EUC"));
    fuzzing::writeSeed(folder, "names-itself", "\tbtag.txt\nx\ttext\n");
}
