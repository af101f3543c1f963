#pragma once
// Builders of the notebook application's auxiliary data files for tests and
// sample data, written byte by byte from the record layout (a length byte,
// then the pair-form cipher text of the plain bytes with the preference key)
// without the program's own data-file writer, so that the writer can be
// checked against them byte for byte.
//
// Texts are given as UTF-8; an old-form file stores them as Shift_JIS.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/files.h"

namespace testsupport {

enum class DataFileForm { Current, Old };

// One record of the plain bytes. A text over 127 bytes gets the wrapped
// length byte that a careless writer would store.
std::string DataRecord(std::string_view plain);
// A record with any length byte over raw bytes (damaged files).
std::string RawDataRecord(uint8_t lengthByte, std::string_view raw);
// Big-endian numbers, as the board-tag file holds them.
std::string Int32Bytes(int32_t v);
std::string Int16Bytes(int16_t v);
// UTF-8 text as Shift_JIS bytes.
std::string ShiftJis(const std::string& utf8);

// The header record of a kind ("ckid", "word", "btag", "wizd"): the kind
// followed by "3" in the current form, the kind alone in the old form.
std::string DataHeader(const std::string& kind, DataFileForm form);

// Item list: the header, then one record per text (empty texts included, as
// given).
std::string CkidFile(const std::vector<std::string>& texts, DataFileForm form = DataFileForm::Current);
// Word list: the header, then one record of item TAB tag per row.
std::string WordFile(const std::vector<std::pair<std::string, std::string>>& rows,
                     DataFileForm form = DataFileForm::Current);

// Board tags. A row is a text, or an icon of 46 x 16 pixels (736 values of
// red * 65536 + green * 256 + blue, line by line from the top).
inline constexpr int kIconWidth = 46;
inline constexpr int kIconHeight = 16;
struct BtagRow {
    std::string text;
    std::optional<std::vector<int32_t>> icon;
};
// An icon of one colour with a frame of another.
std::vector<int32_t> FramedIcon(int32_t fill, int32_t frame);
// Current form: header "btag3", Int32 rows - 1, one Int16 flag per row (0
// text, 1 icon), then per row its text record or its 736 Int32 pixels.
std::string BtagFile(const std::vector<BtagRow>& rows);
// Old form: header "btag", one Shift_JIS record per row; an empty text marks
// an icon row (the icons themselves lie in the file's resources).
std::string OldBtagFile(const std::vector<std::string>& texts);
// What an extraction of an old-form file's "PICT" resources leaves behind:
// folder/PICT/<number>.tiff per picture (the folder is created). False when a
// picture cannot be written.
bool WritePictFolder(const platform::FolderItem& folder, const std::map<int, QImage>& pictures);

// Wizard: header, question count, and per question its text, its answer
// count and the pairs of choice and body. All values are records; counts are
// decimal texts and are never converted.
struct WizdAnswer {
    std::string choice, body;
};
struct WizdQuestion {
    std::string quest;
    std::vector<WizdAnswer> answers;
};
std::string WizdFile(const std::vector<WizdQuestion>& questions, DataFileForm form = DataFileForm::Current);

// Writes the bytes (creating the folder) and stamps the Mac type "pref" and
// the notebook's creator "vTz8" where the file system keeps them. False when
// the file cannot be written.
bool WriteDataFile(const platform::FolderItem& file, const std::string& bytes);

} // namespace testsupport
