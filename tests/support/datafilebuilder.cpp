/*
 * Builds the bytes of data files for tests: a header record naming the kind, then records or
 * big-endian numbers for each kind. Each text record is a length byte and text enciphered with the
 * pref key. The Old form converts texts to Shift-JIS before enciphering and leaves "3" off the
 * kind. WriteDataFile and WritePictFolder put the results on disk.
 */
#include "support/datafilebuilder.h"

#include "foundation/enigma.h"
#include "foundation/textenco.h"
#include "platform/binarystream.h"

#include <QString>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace testsupport {

namespace {

// Only the Old form converts to Shift-JIS; every other form stores UTF-8.
std::string textRecord(const std::string& utf8, DataFileForm form) {
    return DataRecord(form == DataFileForm::Old ? ShiftJis(utf8) : utf8);
}

} // namespace

std::string DataRecord(std::string_view plain) {
    // The length byte keeps only the low eight bits, so a 300-byte cipher stores 44.
    const std::string cipher = Enigma::Encode(plain, Enigma::PrefKey());
    return RawDataRecord(static_cast<uint8_t>(cipher.size() & 0xFF), cipher);
}

std::string RawDataRecord(uint8_t lengthByte, std::string_view raw) {
    // The length byte is written as given with no check against raw, so tests can store a length
    // that does not match the data.
    return std::string(1, static_cast<char>(lengthByte)) + std::string(raw);
}

std::string Int32Bytes(int32_t v) {
    platform::BinaryWriter w(platform::ByteOrder::Big);
    w.writeInt32(v);
    return w.take();
}

std::string Int16Bytes(int16_t v) {
    platform::BinaryWriter w(platform::ByteOrder::Big);
    w.writeInt16(v);
    return w.take();
}

std::string ShiftJis(const std::string& utf8) { return TextEnco::gEncText(utf8, "UTF-8", "Shift-JIS"); }

std::string DataHeader(const std::string& kind, DataFileForm form) {
    // The Current form appends "3", turning "ckid" into "ckid3"; other forms keep the kind as
    // given.
    return DataRecord(form == DataFileForm::Current ? kind + "3" : kind);
}

std::string CkidFile(const std::vector<std::string>& texts, DataFileForm form) {
    std::string out = DataHeader("ckid", form);
    for (const std::string& t : texts) out += textRecord(t, form);
    return out;
}

std::string WordFile(const std::vector<std::pair<std::string, std::string>>& rows, DataFileForm form) {
    std::string out = DataHeader("word", form);
    // One record per row, holding the item and its tag separated by a TAB.
    for (const auto& [item, tag] : rows) out += textRecord(item + "\t" + tag, form);
    return out;
}

std::vector<int32_t> FramedIcon(int32_t fill, int32_t frame) {
    // Every pixel starts as fill, then the outermost row and column on each side is set to frame.
    std::vector<int32_t> px(kIconWidth * kIconHeight, fill);
    for (int y = 0; y < kIconHeight; ++y)
        for (int x = 0; x < kIconWidth; ++x)
            if (y == 0 || x == 0 || y == kIconHeight - 1 || x == kIconWidth - 1) px[y * kIconWidth + x] = frame;
    return px;
}

std::string BtagFile(const std::vector<BtagRow>& rows) {
    std::string out = DataHeader("btag", DataFileForm::Current);
    // Stores the row count minus one, so no rows gives -1. One Int16 flag per row follows, with 1
    // marking an icon, and then each row's data in order.
    out += Int32Bytes(static_cast<int32_t>(rows.size()) - 1);
    for (const BtagRow& r : rows) out += Int16Bytes(r.icon ? 1 : 0);
    for (const BtagRow& r : rows) {
        if (!r.icon) {
            // Text rows are enciphered records, stored without conversion to Shift-JIS.
            out += DataRecord(r.text);
            continue;
        }
        // The pixels are written as they stand, with no check of their count against the icon
        // size.
        for (int32_t v : *r.icon) out += Int32Bytes(v);
    }
    return out;
}

std::string OldBtagFile(const std::vector<std::string>& texts) {
    std::string out = DataHeader("btag", DataFileForm::Old);
    for (const std::string& t : texts) out += textRecord(t, DataFileForm::Old);
    return out;
}

bool WritePictFolder(const platform::FolderItem& folder, const std::map<int, QImage>& pictures) {
    const platform::FolderItem pict = folder.child("PICT");
    std::error_code ec;
    // The error is ignored here; a folder that could not be made shows up as a failed save below.
    std::filesystem::create_directories(pict.path(), ec);
    for (const auto& [number, picture] : pictures)
        if (!picture.save(QString::fromStdString(pict.child(std::to_string(number) + ".tiff").nativePath()), "TIFF"))
            return false;
    return true;
}

std::string WizdFile(const std::vector<WizdQuestion>& questions, DataFileForm form) {
    std::string out = DataHeader("wizd", form);
    // The counts are stored as decimal records without conversion, while the question texts and
    // answer texts follow the form.
    out += DataRecord(std::to_string(questions.size()));
    for (const WizdQuestion& q : questions) {
        out += textRecord(q.quest, form);
        out += DataRecord(std::to_string(q.answers.size()));
        for (const WizdAnswer& a : q.answers) out += textRecord(a.choice, form) + textRecord(a.body, form);
    }
    return out;
}

bool WriteDataFile(const platform::FolderItem& file, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.path().parent_path(), ec);
    {
        std::ofstream out(file.path(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.good()) return false;
    }
    file.setMacTypeAndCreator("pref", "vTz8");  // may fail where xattrs are not kept
    // Returns true even when setting the type and creator failed.
    return true;
}

} // namespace testsupport
