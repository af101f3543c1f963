#pragma once
// The plain-text forms of the item list ("ckid"), the word list ("word") and
// the wizard ("wizd"): one text per line, every line ending with a line feed,
// written as UTF-8 without a byte-order mark; no header, and nothing that
// names the kind. Nothing is escaped: a text is written as a cell of its kind
// holds it (HoldableCellText), so that a line end, or a TAB where the form
// separates fields with it, which a data file may hold (older versions of the
// program and the notebook application wrote such texts), goes out as a
// space and the text reads back as the same number of rows, questions and
// answers. The writers tell which rows they wrote so changed.
//
//   item list  one line per non-empty item
//   word list  item, TAB, tag: one line per row, an empty row as a lone TAB
//   wizard     the question count; then per question, in the order of its
//              question row, its text, its answer count and per answer the
//              choice text and the answer body
//
// The readers take the file in an encoding by TextEnco's name and never
// refuse content. They read into new rows and hand them over only when the
// file could be read: CannotOpen leaves the caller's rows as they were.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dataeditor/datafile.h"
#include "dataeditor/wizdmodel.h"
#include "platform/files.h"

#include <QString>

namespace dataeditor {

// Whether the kind's texts keep a TAB in their text form: the item list and
// the wizard hold one text a line; the word list and the tag folder's
// "btag.txt" separate fields with it.
bool CellKeepsTab(DataKind kind);
// The text as a cell of that kind holds it and its text form writes it:
// every line end a space (CR LF one space), a TAB a space where the form
// separates fields with it.
QString HoldableCellText(DataKind kind, const QString& text);
std::string HoldableText(DataKind kind, const std::string& text);

// The lines of a text file read in encoding, as UTF-8 (bytes that do not
// decode become U+FFFD). A leading byte-order mark is dropped; LF, CR LF and
// a lone CR end a line. A line end at the very end starts no further line,
// and an empty file is one empty line. Nothing when the file cannot be read.
// bytesRead: the file's bytes when they were read already (the loaders below
// take it too), so that the text asked about is the text loaded.
std::optional<std::vector<std::string>> ReadTextLines(const platform::FolderItem& file, const std::string& encoding,
                                                      const std::string* bytesRead = nullptr);
// Replaces the file with the lines, each followed by a line feed, typed as
// plain text. False when it cannot be written: an earlier file stays, and
// error, when given, receives the cause as a system error number (0 when
// unknown). The writers below answer the same way.
bool WriteTextLines(const platform::FolderItem& file, const std::vector<std::string>& lines, int* error = nullptr);

// changed, when given, receives the rows (from 0, in list order) whose texts
// went out otherwise than the list holds them; for the wizard, the questions
// (from 0, in the order of their rows) whose text or answers did.
bool WriteCkidText(const platform::FolderItem& file, const std::vector<std::string>& rows, int* error = nullptr,
                   std::vector<size_t>* changed = nullptr);
bool WriteWordText(const platform::FolderItem& file, const std::vector<WordRow>& rows, int* error = nullptr,
                   std::vector<size_t>* changed = nullptr);
// The blocks of the question rows that name an entry, in row order, preceded
// by their count (the question count while every question has its row). The
// answers come from the model, also those of a collapsed question.
bool WriteWizdText(const platform::FolderItem& file, const WizdModel& model, const WizdRows& rows,
                   int* error = nullptr, std::vector<size_t>* changed = nullptr);

// Every line one item, empty lines included.
LoadStatus LoadCkidText(const platform::FolderItem& file, const std::string& encoding,
                        std::vector<std::string>& rows, const std::string* bytesRead = nullptr);
// Every line one row, split as SplitWordRecord splits a record.
LoadStatus LoadWordText(const platform::FolderItem& file, const std::string& encoding, std::vector<WordRow>& rows,
                        const std::string* bytesRead = nullptr);

// Loaded: the model is replaced (questions numbered in file order, max set
// to the count read); the window then rebuilds its rows with
// WizdInitListBox. Counts are numbers at the start of their line, any
// fraction cut off; a line that is no number counts as 0, a negative count
// as 0, and a count above the text's line count as that line count (what a
// load makes stays within the text's size). Lines past the end of the file
// read as empty; lines after the last block are not read.
LoadStatus LoadWizdText(const platform::FolderItem& file, const std::string& encoding, WizdModel& model,
                        const std::string* bytesRead = nullptr);

// The window's title after an import: the file's or folder's name less its
// extension, as gExtractBodyAndExtn splits it ("tags.old" gives "tags",
// "2021.10" stays whole).
std::string TextImportTitle(const platform::FolderItem& item);

} // namespace dataeditor
