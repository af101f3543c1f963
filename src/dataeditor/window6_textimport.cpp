// The data editor's text imports: a board-tag text folder into the tag page,
// and the text forms of the item list, the wizard and the word list into
// their pages. Both ask through the open panel with its encoding choice and
// run when the panel's answer arrives.
#include "dataeditor/window6.h"

#include "chrome/openpanel.h"
#include "chrome/textchoice.h"
#include "dataeditor/btagtextfolder.h"
#include "dataeditor/textforms.h"
#include "dataeditor/toolbarrows.h"
#include "foundation/caution.h"
#include "platform/prompts.h"

#include <QStackedWidget>

namespace dataeditor {

namespace {

constexpr const char* kMsgFolderNotOpened = "Folder not Opened. = ";
constexpr const char* kMsgFileNotOpened = "File not Opened. = ";

// The panel hands over a native path; anything else names no item.
platform::FolderItem itemAt(const std::string& path) {
    return path.empty() || path.front() != '/' ? platform::FolderItem() : platform::FolderItem(path);
}

// The kind whose text form the open-menu row of that tag imports: the
// pull-down's 617 to 619 and the menu form's 660 to 662.
std::optional<DataKind> kindOfTextTag(int64_t tag) {
    const std::optional<ToolbarRow> row = ToolbarRowOfTag(tag);
    if (!row || row->command != RowCommand::OpenText || row->kind == DataKind::Btag) return std::nullopt;
    return row->kind;
}

bool taken(LoadStatus status) { return status == LoadStatus::Loaded || status == LoadStatus::Cancelled; }

} // namespace

void Window6::boundToNoFile(const std::string& title) {
    // What was read replaced the list: edits made before it are gone.
    wChanged(false);
    setTitle(title);
    pFI = platform::FolderItem();
    fromText_ = false;
    ToolbarItemEnabled(false, true, true);
}

// ---- Board-tag text folder ------------------------------------------------------------------

void Window6::OpenFolder2() {
    chrome::AccessoryPanel(chrome::kPanelFolder, this,
                           [this](int64_t index, const std::string& path) { OpenFolder2Action(index, path); });
}

void Window6::OpenFolder2Action(int64_t index, const std::string& path) {
    if (index == -1 && path.empty()) return;
    const platform::FolderItem folder = itemAt(path);
    // The tag file there is read in the encoding its bytes fit, as the user
    // answers; one that cannot be read is told with its cause. The load
    // tells the rest.
    std::optional<ChosenText> chosen;
    if (const platform::FolderItem text = folder.isFolder() ? folder.child(kBtagTextFileName) : platform::FolderItem();
        text.exists() && !(chosen = chosenText(text, chrome::EncodingOfRow(index))))
        return;
    // The load leaves the rows and pictures alone unless it takes the folder;
    // the icons of earlier loads stay in pPict, as every load keeps them.
    BtagModel model{{}, std::move(pPict), pMax};
    BtagFolderPictures pictures;
    const BtagFolderLoad status =
        chosen ? LoadBtagTextFolder(folder, chosen->encoding, model, nullptr, &pictures, &chosen->bytes)
               : LoadBtagTextFolder(folder, chrome::EncodingOfRow(index), model, nullptr, &pictures);
    pPict = std::move(model.pictures);
    switch (status) {
    case BtagFolderLoad::NoFolder: platform::prompts().messageBox(kMsgFolderNotOpened + path); return;
    case BtagFolderLoad::CannotOpen:
        platform::prompts().messageBox(kMsgFileNotOpened + folder.child(kBtagTextFileName).nativePath());
        return;
    // Nothing to import. The page shown stays: with the tag page shown over
    // another kind's current file, "保存" would write tags into that file.
    case BtagFolderLoad::NoTagFile: return;
    case BtagFolderLoad::Loaded:
    case BtagFolderLoad::Cancelled: break;
    }
    pagePanel1_->setCurrentIndex(KindPage(DataKind::Btag));
    fillBtag(model.rows);
    boundToNoFile(TextImportTitle(folder));
    fromText_ = true;
    // Pictures that are in the folder but made no row are told: those lines
    // are missing from the list, and a save would not bring them back.
    if (pictures.anyLeftOut())
        Globals::gCautionDlg1(this, IconsNotReadMessage(folder.name()), LeftOutPicturesExplanation(pictures));
}

// ---- Text forms -------------------------------------------------------------------------------

void Window6::OpenFileText2() {
    chrome::AccessoryPanel(chrome::kPanelTextFile, this,
                           [this](int64_t index, const std::string& path) { OpenFileText2Action(index, path); });
}

void Window6::OpenFileText2Action(int64_t index, const std::string& path) {
    if (index == -1 && path.empty()) return;
    const platform::FolderItem file = itemAt(path);
    if (!file.exists()) {
        platform::prompts().messageBox(kMsgFileNotOpened + path);
        return;
    }
    const std::optional<DataKind> kind = kindOfTextTag(pTagno);
    if (!kind) return;
    const std::optional<ChosenText> chosen = chosenText(file, chrome::EncodingOfRow(index));
    if (!chosen) return;
    const std::string& encoding = chosen->encoding;
    const std::string* bytes = &chosen->bytes;
    // Each reader reads into its own rows first, so a file that cannot be
    // read leaves the page shown and every list as they were.
    bool read = false;
    switch (*kind) {
    case DataKind::Ckid: {
        std::vector<std::string> rows;
        if ((read = taken(LoadCkidText(file, encoding, rows, bytes)))) fillCkid(rows);
        break;
    }
    case DataKind::Wizd: {
        WizdModel model;
        if ((read = taken(LoadWizdText(file, encoding, model, bytes)))) takeWizd(std::move(model));
        break;
    }
    case DataKind::Word: {
        std::vector<WordRow> rows;
        if ((read = taken(LoadWordText(file, encoding, rows, bytes)))) fillWord(rows);
        break;
    }
    case DataKind::Btag: break;
    }
    if (!read) {
        platform::prompts().messageBox(kMsgFileNotOpened + path);
        return;
    }
    pagePanel1_->setCurrentIndex(KindPage(*kind));
    boundToNoFile(TextImportTitle(file));
    fromText_ = true;
}

std::optional<Window6::ChosenText> Window6::chosenText(const platform::FolderItem& file, const std::string& chosen) {
    std::optional<std::string> bytes = chrome::ReadChosenText(this, file);
    if (!bytes) return std::nullopt;
    std::optional<std::string> encoding = chrome::ConfirmTextEncoding(this, *bytes, chosen);
    if (!encoding) return std::nullopt;
    return ChosenText{std::move(*bytes), std::move(*encoding)};
}

} // namespace dataeditor
