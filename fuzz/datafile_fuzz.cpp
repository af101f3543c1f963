// The data editor's item list, word list and wizard files, loaded as the
// window loads them: the kind's reader on the file, then the model the page
// is filled from. A file that loads must write back and load again to the
// same model. The input's first byte is the harness's (datapieces.h); the
// board-tag file has its own target (btagfile), whose icons make each
// execution far slower.
#include "fuzztarget.h"
#include "datapieces.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dataeditor/datafile.h"
#include "dataeditor/wizdfile.h"
#include "dataeditor/wizdmodel.h"

namespace {

using namespace dataeditor;

using fuzzing::check;

platform::FolderItem writeTarget() { return fuzzing::writtenDataFile(); }

void ckid(const platform::FolderItem& file) {
    std::vector<std::string> rows;
    if (LoadCkid(file, rows) != LoadStatus::Loaded) return;
    // An old-form text grows in UTF-8 and may no longer fit a record.
    const WriteResult w = WriteCkid(writeTarget(), rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    std::vector<std::string> again;
    check(LoadCkid(writeTarget(), again) == LoadStatus::Loaded && again == rows);
}

void word(const platform::FolderItem& file) {
    std::vector<WordRow> rows;
    if (LoadWord(file, rows) != LoadStatus::Loaded) return;
    const WriteResult w = WriteWord(writeTarget(), rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    std::vector<WordRow> again;
    check(LoadWord(writeTarget(), again) == LoadStatus::Loaded && again == rows);
}

// The wizard page as the window makes it: the collapsed question rows, then
// every question expanded, as a user opening the whole tree would.
void wizd(const platform::FolderItem& file) {
    WizdModel model;
    if (LoadWizd(file, model) != LoadStatus::Loaded) return;
    check(model.max == static_cast<int64_t>(model.items.size()));
    WizdRows rows = WizdInitListBox(model);
    check(rows.size() == model.items.size());
    for (int64_t r = static_cast<int64_t>(rows.size()) - 1; r >= 0; --r) WizdExpandRow(model, rows, r);
    size_t answers = 0;
    for (const WizdQuestion& q : model.items) answers += q.answers.size();
    check(rows.size() == model.items.size() + answers);

    const WriteResult w = WriteWizd(writeTarget(), model, rows, "saveAs");
    if (w.status == WriteResult::Status::RowTooLong) return;
    check(w.ok());
    WizdModel again;
    check(LoadWizd(writeTarget(), again) == LoadStatus::Loaded && again.items == model.items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::ensureApp();
    const std::optional<fuzzing::StagedDataFile> in = fuzzing::stageDataFile(data, size);
    if (!in) return 0;
    switch (in->kind) {
    case DataKind::Btag: break;
    case DataKind::Ckid: ckid(in->file); break;
    case DataKind::Wizd: wizd(in->file); break;
    case DataKind::Word: word(in->file); break;
    }
    return 0;
}
