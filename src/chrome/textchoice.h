#pragma once
// What the callers of the open panel do with the text file it chose before
// they read it: the file's bytes, or the reason it cannot be read, told in
// the user's words; and the encoding to read it in, asked about when the
// bytes do not fit the encoding chosen in the panel.
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

class QWidget;

namespace chrome {

// The file's bytes. A file that cannot be read (the user may not read it, a
// disk error, a folder) is told over the window with its cause, and gives
// nothing. The caller tells a file that is not there in its own words.
std::optional<std::string> ReadChosenText(QWidget* window, const platform::FolderItem& file);

// The encoding (TextEnco's names) to read bytes in, chosen in the panel as
// `chosen`. A text whose reading in it is a text opens in it without a
// question where no other reading is a text about as plausible; otherwise a
// question over the window names the encoding its default button opens the
// text in (the chosen one where its reading is a text, else the most
// plausible other reading) and offers the other readings on buttons of
// their own (TextEnco::DoubtAboutEncoding). Without another reading the
// question only tells of the bytes that do not read. "キャンセル" gives
// nothing: nothing is opened.
std::optional<std::string> ConfirmTextEncoding(QWidget* window, std::string_view bytes, const std::string& chosen);

// How the panel's rows and the question name an encoding: "Unicode（UTF-8）",
// "日本語（Shift JIS）", ... ; and in a button: "UTF-8", "Shift JIS", ...
std::string EncodingTitle(const std::string& encoding);
std::string EncodingShortName(const std::string& encoding);

} // namespace chrome
