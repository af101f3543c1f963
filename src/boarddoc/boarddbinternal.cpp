#include "boarddoc/boarddbinternal.h"

#include "foundation/filehelpers.h"
#include "foundation/globals.h"
#include "platform/text.h"
#include "shell/windows.h"

namespace boarddoc {

int64_t NumberKey(const CocoaSerialize::Record& record, int64_t key) {
    auto it = record.find(key);
    return it == record.end() ? 0 : it->second.toInt64();
}

std::string TextKey(const CocoaSerialize::Record& record, int64_t key) {
    auto it = record.find(key);
    return it == record.end() ? std::string() : it->second.toText();
}

bool IsSerialBoardFile(const platform::FolderItem& file) {
    return platform::EqualsCI(Globals::gExtractExtention(file), "qmbs");
}

bool MatchesStartupPassword(const std::string& password) {
    // Only a start-up password that is switched on has been typed by the
    // user; otherwise a document protected with the same text is asked for.
    if (Globals::gPref.size() <= static_cast<size_t>(Globals::gPref_StartPassFlg) ||
        Globals::gPrefS.size() <= static_cast<size_t>(Globals::gPrefS_StartPass))
        return false;
    return Globals::gPref[Globals::gPref_StartPassFlg] == 1 &&
           password == Globals::gPrefS[Globals::gPrefS_StartPass];
}

platform::WindowRef MainWindow() {
    shell::MainWindowIface* w = shell::Window1();
    return w ? w->widget() : nullptr;
}

namespace {
void unifyText(std::string_view text, std::string& out, bool& changed) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            changed = true;
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
}
} // namespace

std::string UnifyRunLineEnds(std::string_view data, bool& changed) {
    changed = false;
    std::string out;
    out.reserve(data.size());
    size_t pos = 0;
    constexpr size_t kFixed = 9;  // flags, size and colour
    while (pos < data.size()) {
        if (data.size() - pos < kFixed) {
            out.append(data.substr(pos));
            break;
        }
        out.append(data.substr(pos, kFixed));
        pos += kFixed;
        const size_t fontEnd = data.find('\0', pos);
        if (fontEnd == std::string_view::npos) {
            out.append(data.substr(pos));
            break;
        }
        out.append(data.substr(pos, fontEnd + 1 - pos));
        pos = fontEnd + 1;
        size_t textEnd = data.find('\0', pos);
        const bool terminated = textEnd != std::string_view::npos;
        if (!terminated) textEnd = data.size();
        unifyText(data.substr(pos, textEnd - pos), out, changed);
        if (terminated) out.push_back('\0');
        pos = textEnd + 1;
    }
    return out;
}

} // namespace boarddoc
