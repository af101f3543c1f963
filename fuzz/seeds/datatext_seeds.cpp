// Text forms of the three kinds in the encodings the open panel offers. The
// first byte is the target's: the kind (0 ckid, 1 wizd, 2 word) and the
// panel's encoding row times 4.
#include "seeds.h"

#include "foundation/textenco.h"

#include <string>

namespace {

void seed(const std::string& folder, const std::string& name, int kind, int row, const std::string& text) {
    fuzzing::writeSeed(folder, name, std::string(1, char(kind | row << 2)) + text);
}

} // namespace

QM_FUZZ_SEEDS(datatext) {
    const std::string ckid = "会議\n\n打ち合わせ\r\nmemo\r";
    const std::string wizd = "2\n質問1\n2\nはい\n次へ\nいいえ\n終わり\nquestion 2\n0\n";
    const std::string word = "東京\t地名\napple\tfruit\n\t\nlone\na\tb\tc\n";
    struct {
        const char* name;
        int kind;
        const std::string& text;
    } kinds[] = {{"ckid", 0, ckid}, {"wizd", 1, wizd}, {"word", 2, word}};
    for (const auto& k : kinds) {
        const std::string n = k.name;
        seed(folder, n + "-utf8", k.kind, 0, k.text);
        seed(folder, n + "-utf8-bom", k.kind, 0, "\xEF\xBB\xBF" + k.text);
        seed(folder, n + "-utf16", k.kind, 1, TextEnco::gEncText(k.text, "UTF-8", "UTF-16"));
        seed(folder, n + "-sjis", k.kind, 2, TextEnco::gEncText(k.text, "UTF-8", "Shift-JIS"));
        seed(folder, n + "-euc", k.kind, 3, TextEnco::gEncText(k.text, "UTF-8", "EUC"));
        seed(folder, n + "-default", k.kind, 4, k.text);
    }
}
