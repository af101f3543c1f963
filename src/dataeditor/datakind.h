#pragma once
// The four kinds of the notebook application's auxiliary data files. A kind's
// lowercase name is the data file's name in the factory and user locations,
// the text of its header record (followed by "3" in the current form) and the
// word in its wrong-file message.
#include <optional>
#include <string>

namespace dataeditor {

// In page order: the data editor shows them on pages 1 to 4.
enum class DataKind { Btag, Ckid, Wizd, Word };

inline constexpr DataKind kAllKinds[] = {DataKind::Btag, DataKind::Ckid, DataKind::Wizd, DataKind::Word};

// "btag", "ckid", "wizd", "word".
std::string KindName(DataKind kind);
// The kind of that name, letter case ignored; nothing for any other text.
std::optional<DataKind> KindFromName(const std::string& name);
// The page of the kind, 1 to 4.
int KindPage(DataKind kind);

// The header texts: "ckid3" (current form, UTF-8 texts) and "ckid" (old
// form, Shift_JIS texts), and so on.
std::string CurrentHeader(DataKind kind);
std::string OldHeader(DataKind kind);

// "指定されたファイルが正しくありません。ckidファイルを指定し直して下さい。"
// with the kind's name in place of ckid.
std::string WrongFileMessage(DataKind kind);

} // namespace dataeditor
