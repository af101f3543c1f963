// The day table "days2": one unsigned 32-bit value for every day cell of the
// years 1995 to 2039, row by row, in the binary stream's default byte order.
#include "shell/app.h"

#include "foundation/datafolder.h"
#include "foundation/globals.h"
#include "platform/binarystream.h"
#include "platform/files.h"
#include "platform/prompts.h"
#include "platform/yield.h"

#include <fstream>

namespace shell {

namespace {
constexpr const char* kDayTableName = "days2";
constexpr const char* kMsgNotFound = "not found.";
constexpr size_t kDayTableBytes = size_t{Globals::kDayRows} * Globals::kDayCols * 4;
} // namespace

void Application::OpenDays() {
    platform::FolderItem f = Globals::gGetDataFolder(kDayTableName);
    std::ifstream in;
    // Only a plain file (or a link to one) is opened: a pipe or a device of
    // that name could block the start-up.
    if (f.isRegularFile()) in.open(f.path(), std::ios::binary);
    if (!in.is_open()) {
        // Missing, a folder, or not to be opened: the table stays as it is.
        platform::prompts().messageBox(kMsgNotFound);
        return;
    }
    // Nothing past the table is read; values a shorter file lacks are 0.
    std::string data(kDayTableBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));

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
