/*
 * Maps each kind to its lowercase name, and builds from that name the lookup by name, both header
 * texts and the wrong-file message; the page comes from the enumeration order.
 */
#include "dataeditor/datakind.h"

#include "platform/text.h"

namespace dataeditor {

std::string KindName(DataKind kind) {
    switch (kind) {
    case DataKind::Btag: return "btag";
    case DataKind::Ckid: return "ckid";
    case DataKind::Wizd: return "wizd";
    case DataKind::Word: return "word";
    }
    // Reached only for a value outside the enumeration, which gets the empty name.
    return {};
}

std::optional<DataKind> KindFromName(const std::string& name) {
    for (DataKind k : kAllKinds)
        if (platform::EqualsCI(name, KindName(k))) return k;
    return std::nullopt;
}

// Btag, value 0, gives page 1; Word, value 3, gives page 4.
int KindPage(DataKind kind) { return static_cast<int>(kind) + 1; }

// Ckid gives "ckid3".
std::string CurrentHeader(DataKind kind) { return KindName(kind) + "3"; }
std::string OldHeader(DataKind kind) { return KindName(kind); }

std::string WrongFileMessage(DataKind kind) {
    return "指定されたファイルが正しくありません。" + KindName(kind) + "ファイルを指定し直して下さい。";
}

} // namespace dataeditor
