#pragma once
// The wizard file ("wizd"): header record, the question count, then per
// question its text, its answer count and the pairs of choice text and
// answer body. Every value is one record; counts are decimal texts, never
// converted; texts are UTF-8 ("wizd3") or Shift_JIS ("wizd", read only).
#include <string>

#include "dataeditor/datafile.h"
#include "dataeditor/wizdmodel.h"
#include "platform/files.h"

namespace dataeditor {

// Reads as many records as the counts say; what follows is not read.
// Loaded: the model is replaced (entries numbered in file order, max set to
// the question count); the window then rebuilds its rows with
// WizdInitListBox. WrongFile (another header, or a damaged file: a negative
// question count, a count larger than the bytes left can hold, a record
// missing or cut short) and CannotOpen: the model is left as it was. An
// answer count below 1 gives a question without answers; a count that is no
// number counts as 0.
LoadStatus LoadWizd(const platform::FolderItem& file, WizdModel& model);

// Writes the current form: the question blocks in the order of the question
// rows (answer rows are passed over: the answers come from the model, also
// those of a collapsed question), preceded by their count. A text over 127
// bytes refuses the whole write (RowTooLong with the question row's index).
// Mode as in WriteCkid.
WriteResult WriteWizd(const platform::FolderItem& file, const WizdModel& model, const WizdRows& rows,
                      const std::string& mode);

} // namespace dataeditor
