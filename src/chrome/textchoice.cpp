#include "chrome/textchoice.h"

#include "chrome/openpanel.h"
#include "foundation/caution.h"
#include "foundation/textenco.h"
#include "platform/prompts.h"

#include <cerrno>
#include <utility>

namespace chrome {

namespace {

constexpr const char* kNotPlainFile = "装置やパイプなど、通常のファイルではない項目です。";
constexpr const char* kCancel = "キャンセル";

std::string quoted(const std::string& s) { return "「" + s + "」"; }

} // namespace

std::string EncodingTitle(const std::string& encoding) {
    // The panel's rows by their own titles; UTF-8 for any other.
    for (size_t row = 0; row < kEncodingRows.size(); ++row)
        if (EncodingOfRow(int64_t(row)) == encoding) return kEncodingRows[row];
    if (encoding == "UTF-16LE") return "Unicode（UTF-16 リトルエンディアン）";
    if (encoding == "JIS") return "日本語（ISO-2022-JP）";
    return kEncodingRows[0];
}

std::string EncodingShortName(const std::string& encoding) {
    if (encoding == "UTF-16" || encoding == "UTF-16LE" || encoding == "EUC") return encoding;
    if (encoding == "Shift-JIS") return "Shift JIS";
    if (encoding == "JIS") return "ISO-2022-JP";
    return "UTF-8";
}

std::optional<std::string> ReadChosenText(QWidget* window, const platform::FolderItem& file) {
    // A pipe or a device is never opened: reading it could wait for ever.
    std::optional<std::string> bytes;
    if (file.isRegularFile()) bytes = platform::readFile(file);
    if (bytes) return bytes;
    int error = file.isRegularFile() || file.isFolder() ? platform::readFailure(file) : 0;
    // A plain file that gave no cause on a second look failed while it was read.
    if (error == 0 && file.isRegularFile()) error = EIO;
    Globals::gCautionDlg1(window, quoted(file.name()) + "を読み込めませんでした。",
                          error != 0 ? platform::failureReason(error) + "。" : std::string(kNotPlainFile));
    return std::nullopt;
}

std::optional<std::string> ConfirmTextEncoding(QWidget* window, std::string_view bytes, const std::string& chosen) {
    const std::optional<TextEnco::EncodingDoubt> doubt = TextEnco::DoubtAboutEncoding(bytes, chosen);
    if (!doubt) return chosen;
    platform::DialogSpec spec;
    spec.cancelButton = kCancel;
    const std::vector<std::string>& offered = doubt->offered;
    if (offered.empty()) {
        spec.message = "このテキストには" + quoted(EncodingTitle(chosen)) + "では読めない文字があります。";
        spec.explanation = "読めない文字は「\xEF\xBF\xBD」に置き換わります。";
        spec.actionButton = EncodingShortName(chosen) + "で開く";
        switch (platform::prompts().showDialog(window, spec)) {
        case platform::DialogResult::Action:
        case platform::DialogResult::Alternate: return chosen;
        default: return std::nullopt;
        }
    }
    // Return opens the text in the first encoding offered; the others,
    // each on a button of its own, are the other readings that are texts
    // (or the chosen one, where no other is).
    const std::string& byDefault = offered.front();
    std::string also;
    for (size_t k = 1; k < offered.size(); ++k)
        if (offered[k] != chosen) also += (also.empty() ? "" : "や") + quoted(EncodingTitle(offered[k]));
    if (!also.empty()) also += "で書かれたテキストとしても読めます。";
    spec.message = "このテキストは" + quoted(EncodingTitle(byDefault)) + "で書かれているようです。";
    if (byDefault == chosen)
        spec.explanation = also;
    else
        spec.explanation = "選んだ" + quoted(EncodingTitle(chosen)) +
                           (doubt->chosenUnclean ? "では読めない文字があります。" : "で読むと、別の文字になります。") + also;
    spec.actionButton = EncodingShortName(byDefault) + "で開く";
    if (offered.size() > 1) spec.alternateButton = EncodingShortName(offered[1]) + "で開く";
    if (offered.size() > 2) spec.secondAlternateButton = EncodingShortName(offered[2]) + "で開く";
    switch (platform::prompts().showDialog(window, spec)) {
    case platform::DialogResult::Action: return byDefault;
    case platform::DialogResult::Alternate: return offered.size() > 1 ? offered[1] : byDefault;
    case platform::DialogResult::SecondAlternate: return offered.size() > 2 ? offered[2] : byDefault;
    default: return std::nullopt;
    }
}

} // namespace chrome
