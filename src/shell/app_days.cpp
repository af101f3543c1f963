// The day table "days2": one unsigned 32-bit value for every day cell of the
// years 1995 to 2039, row by row, in the binary stream's default byte order.
#include "shell/app.h"

#include "foundation/datafolder.h"
#include "foundation/globals.h"
#include "platform/binarystream.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/yield.h"
#include "shell/prefrecords.h"

#include <fstream>

namespace shell {

namespace {
constexpr const char* kDayTableName = "days2";
constexpr const char* kMsgDayTable = "日付データファイル「";
constexpr const char* kMsgMissing = "が見つかりません。";
constexpr const char* kMsgNoDataFolder = "が見つかりません（Quilmeret IIのデータフォルダが分かりません）。";
constexpr const char* kMsgUnreadable = "を読み込めませんでした";
constexpr const char* kMsgShort = "は壊れています（途中で終わっています）。足りない日付は休日なしとして扱います。";
constexpr size_t kDayTableBytes = size_t{Globals::kDayRows} * Globals::kDayCols * 4;
} // namespace

void Application::OpenDays() {
    platform::FolderItem f = Globals::gGetDataFolder(kDayTableName);
    const std::string where = kMsgDayTable + (f.isNull() ? std::string(kDayTableName) : f.nativePath()) + "」";
    std::ifstream in;
    // Only a plain file (or a link to one) is opened: a pipe or a device of
    // that name could block the start-up.
    if (f.isRegularFile() && !platform::readShouldFail(f.path())) in.open(f.path(), std::ios::binary);
    if (!in.is_open()) {
        // The table stays as it is.
        platform::prompts().messageBox(f.isNull()     ? where + kMsgNoDataFolder
                                       : !f.exists() ? where + kMsgMissing
                                                     : where + kMsgUnreadable + ReadFailureNote(f) + "。");
        return;
    }
    // Nothing past the table is read; values a shorter file lacks are 0.
    std::string data(kDayTableBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (data.size() < kDayTableBytes) platform::prompts().messageBox(where + kMsgShort);

    Globals::DayTable table{};
    platform::BinaryReader reader(data);
    for (int r = 0; r < Globals::kDayRows && !reader.atEnd(); ++r) {
        for (int c = 0; c < Globals::kDayCols; ++c) {
            uint32_t value = reader.readUInt32();
            if (reader.failed()) break;
            table[r][c] = value;
        }
        platform::Yield();
    }
    Globals::gDflg = table;
}

} // namespace shell
