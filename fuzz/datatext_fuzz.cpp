// The plain-text forms of the item list, the word list and the wizard, read
// as the window's text import reads them. What loads must write back as
// UTF-8 and load again to the same rows (the item list without its empty
// rows, which are not written) or the same wizard.
//
// The first byte picks the kind (bits 0-1: ckid, wizd, word; 3 is ckid too)
// and the encoding of the open panel's choice (bits 2-4: its rows 0 to 4,
// anything above is the default row); the rest is the file.
#include "fuzztarget.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "chrome/openpanel.h"
#include "dataeditor/textforms.h"
#include "dataeditor/wizdmodel.h"

namespace {

using namespace dataeditor;

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

void check(bool ok) {
    if (!ok) std::abort();
}

platform::FolderItem writeTarget() { return platform::FolderItem(fuzzing::scratchDir() + "/written.txt"); }

// A first row that itself starts with a byte-order mark loses it on the way
// back, as the leading mark of every text file does: such rows are not
// compared.
std::vector<std::string> nonEmpty(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [](const std::string& r) { return !r.empty(); });
    return out;
}

void ckid(const platform::FolderItem& file, const std::string& encoding) {
    std::vector<std::string> rows;
    check(LoadCkidText(file, encoding, rows) == LoadStatus::Loaded && !rows.empty());
    const std::vector<std::string> kept = nonEmpty(rows);
    if (!kept.empty() && kept.front().starts_with(kByteOrderMark)) return;
    check(WriteCkidText(writeTarget(), rows));
    std::vector<std::string> again;
    check(LoadCkidText(writeTarget(), "UTF-8", again) == LoadStatus::Loaded && nonEmpty(again) == kept);
}

void word(const platform::FolderItem& file, const std::string& encoding) {
    std::vector<WordRow> rows;
    check(LoadWordText(file, encoding, rows) == LoadStatus::Loaded && !rows.empty());
    if (rows.front().item.starts_with(kByteOrderMark)) return;
    check(WriteWordText(writeTarget(), rows));
    std::vector<WordRow> again;
    check(LoadWordText(writeTarget(), "UTF-8", again) == LoadStatus::Loaded && again == rows);
}

void wizd(const platform::FolderItem& file, const std::string& encoding) {
    WizdModel model;
    check(LoadWizdText(file, encoding, model) == LoadStatus::Loaded);
    // No count makes more than the text has lines, and it has at most one
    // more line than bytes.
    const size_t lines = static_cast<size_t>(file.length()) + 1;
    check(model.items.size() <= lines);
    for (const WizdQuestion& q : model.items) check(q.answers.size() <= lines);
    // Written in the order of the window's rows, as the window writes it.
    const WizdRows rows = WizdInitListBox(model);
    check(WriteWizdText(writeTarget(), model, rows));
    WizdModel again;
    check(LoadWizdText(writeTarget(), "UTF-8", again) == LoadStatus::Loaded && again.items == model.items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    if (size == 0) return 0;
    const std::string encoding = chrome::EncodingOfRow((data[0] >> 2) & 7);
    const platform::FolderItem file(fuzzing::writeScratch("text.txt", fuzzing::bytes(data + 1, size - 1)));
    switch (data[0] & 3) {
    case 1: wizd(file, encoding); break;
    case 2: word(file, encoding); break;
    default: ckid(file, encoding); break;
    }
    return 0;
}
