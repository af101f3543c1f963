// The item list, word list and wizard files of both forms, from the
// data-file builder. The first byte is the target's (fuzz/datapieces.h):
// the kind (1 ckid, 2 wizd, 3 word) with bit 2 clear, the file as it is;
// the same contents as plain pieces follow with bit 2 set.
#include "seeds.h"
#include "support/datafilebuilder.h"

#include <string>
#include <vector>

namespace {

using namespace testsupport;

enum Kind : char { Ckid = 1, Wizd = 2, Word = 3, Pieces = 4 };

void seed(const std::string& folder, const std::string& name, char kind, const std::string& bytes) {
    fuzzing::writeSeed(folder, name, std::string(1, kind) + bytes);
}

// The pieces form of the target: a text record of each text.
std::string pieces(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += char(t.size()) + t;
    return out;
}

} // namespace

QM_FUZZ_SEEDS(datafile) {
    for (DataFileForm form : {DataFileForm::Current, DataFileForm::Old}) {
        const std::string f = form == DataFileForm::Current ? "current-" : "old-";
        seed(folder, f + "ckid", Ckid, CkidFile({"会議", "", "打ち合わせ", "memo"}, form));
        seed(folder, f + "word", Word, WordFile({{"東京", "地名"}, {"apple", "fruit"}, {"", ""}}, form));
        seed(folder, f + "wizd", Wizd,
             WizdFile({{"質問1", {{"はい", "次へ"}, {"いいえ", "終わり"}}}, {"question 2", {}}, {"q3", {{"a", "b"}}}}, form));
    }

    seed(folder, "pieces-ckid", char(Ckid | Pieces), pieces({"ckid3", "one", "two", "", "three"}));
    seed(folder, "pieces-word", char(Word | Pieces), pieces({"word3", "item\ttag", "lone", "a\tb\tc"}));
    seed(folder, "pieces-wizd", char(Wizd | Pieces), pieces({"wizd3", "2", "q1", "1", "a", "b", "q2", "0"}));
}
