#pragma once
// The open panel with a text-encoding choice. Beside the file list an
// accessory view holds the label "テキストエンコーディング：" and a pop-up of
// encodings; the caller receives the position of the row selected when the
// panel closed and the chosen item's path, or (-1, "") when cancelled.
//
// AccessoryPanel shows it as a sheet (window-modal) and returns at once; the
// handler runs later, exactly once, from the event loop. RunOpenDialogWithAview
// runs it application-modal and returns when it has closed.
//
// With the program's Qt prompts installed the panel is a non-native
// QFileDialog named "AccessoryPanel"; under any other prompts (scripted in
// tests, or the silent stand-in) the answer comes from prompts().openFile,
// whose FileChoice carries the chosen row in accessorySelection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace chrome {

// The encoding rows of the panel, positions 0 to 3 (the callers map them to
// UTF-8, UTF-16, Shift JIS and EUC-JP).
extern const std::vector<std::string> kEncodingRows;
extern const char* const kEncodingLabel;       // "テキストエンコーディング："
extern const char* const kAViewMenuIdentifier; // the name of the encoding menu

// The encoding a text is read in for the row chosen in the pop-up, by
// TextEnco's names; any other position (-1: the panel had no pop-up) names
// none and reads as the default encoding.
std::string EncodingOfRow(int64_t position);

// The panel's modes; any other mode asks for one file of any type.
inline constexpr int kPanelTextFile = 0;        // one file of type "txt"
inline constexpr int kPanelFolder = 1;          // one folder
inline constexpr int kPanelTextOrCalendar = 3;  // one file of type "txt" or "ics" (the converter's texts)

class AccessoryPanel {
public:
    using ActionDelegate = std::function<void(int64_t position, const std::string& path)>;

    // mode: one of the modes above. window: the sheet's parent.
    AccessoryPanel(int mode, QWidget* window, ActionDelegate handler);

    // The accessory view: 330 x 25, the right-aligned label, then the
    // pop-up (named "PopUpButton") built on an AccessoryMenu of the rows
    // with tag base 1, showing its first row.
    static QWidget* MakeAccessoryView(const std::vector<std::string>& rows, QWidget* parent = nullptr);
};

// The application-modal form (see Globals::gOpenDialogWithAview).
void RunOpenDialogWithAview(const std::vector<std::string>& rows, std::string& path, int64_t& index,
                            bool folders);
// Installs RunOpenDialogWithAview as the program's open dialog.
void InstallOpenDialogWithAview();

} // namespace chrome
