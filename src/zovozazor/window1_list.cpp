// The main window's document-folder list: the listed folder as the first
// row, sub-folders read when their rows expand, card and board documents of
// both variants with their dates, sizes, paths and kind codes, and the
// folder pop-up that lists another folder.
#include "zovozazor/window1.h"

#include "chrome/popupcocoa.h"
#include "foundation/filehelpers.h"
#include "foundation/globals.h"
#include "platform/prompts.h"
#include "platform/text.h"
#include "platform/yield.h"
#include "shell/pictures.h"
#include "zovozazor/doclist.h"

#include <QDateTime>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <tuple>

namespace zovozazor {

namespace {

constexpr const char* kMsgFolderNotFound = "指定されたフォルダが見つかりません。";
constexpr const char* kChooseFolder = "フォルダを選択…";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The folder a stored native path names. An empty or relative path names
// nothing (it never stands for the current directory): such a folder is
// missing.
platform::FolderItem folderAt(const std::string& path) {
    if (path.empty() || path.front() != '/') return {};
    return platform::FolderItem(path);
}

// The item an entry stands for, links followed; null when a link leads
// nowhere.
platform::FolderItem resolved(const platform::FolderItem& entry) {
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(entry.path(), ec);
    if (ec) return {};
    return platform::FolderItem(target);
}

// Two native paths of the same folder ("/a/b" and "/a/b/").
bool sameFolderPath(const platform::FolderItem& a, const platform::FolderItem& b) {
    if (a.isNull() || b.isNull()) return false;
    auto norm = [](const std::filesystem::path& p) {
        std::string s = p.lexically_normal().string();
        while (s.size() > 1 && s.back() == '/') s.pop_back();
        return s;
    };
    return norm(a.path()) == norm(b.path());
}

// Nothing on this system records a hidden extension: every name shows whole.
bool extensionVisible(const std::string& /*path*/) { return true; }

// The kind code of the file at `path` named `name` (isFile: it exists and
// is no folder). A container document is one by its codes or, failing
// those, by its extension, the board kind checked first; the codes are read
// once, and only where the extension does not already give the board kind.
int64_t listKind(const std::string& path, const std::string& name, bool isFile) {
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    if (platform::EqualsCI(extension, "qmbs")) return 31;
    if (platform::EqualsCI(extension, "qmcs")) return 32;
    std::string body, shownExtension;
    Globals::gExtractBodyAndExtn(name, body, shownExtension);
    if (platform::EqualsCI(shownExtension, "qmb")) return 1;
    std::string type, creator;
    if (isFile) std::tie(type, creator) = platform::FolderItem::macTypeAndCreatorAt(path, extension);
    const bool ours = platform::EqualsCI(creator, "vTz8");
    if (ours && platform::EqualsCI(type, "Brd3")) return 1;
    if ((ours && platform::EqualsCI(type, "Crd3")) || platform::EqualsCI(shownExtension, "qmc")) return 2;
    return 0;
}

// The date columns' texts in the locale's short date form and the system's
// time zone as last read (tzset): a conversion reads no time-zone file, and
// each day's text is formatted once per listing.
class DateTexts {
public:
    QString text(std::chrono::system_clock::time_point when) {
        const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(when.time_since_epoch()).count();
        // Both dates of a file, and files written together, often share the minute.
        if (lastMinute_ && *lastMinute_ == seconds / 60) return lastText_;
        std::tm local{};
        if (!::localtime_r(&seconds, &local)) return {};
        const int64_t day = (int64_t(local.tm_year) + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
        auto it = days_.find(day);
        if (it == days_.end()) {
            const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            it = days_.emplace(day, locale_.toString(date, dateFormat_) + QLatin1Char(' ')).first;
        }
        const char16_t clock[] = {char16_t(u'0' + local.tm_hour / 10), char16_t(u'0' + local.tm_hour % 10), u':',
                                  char16_t(u'0' + local.tm_min / 10), char16_t(u'0' + local.tm_min % 10)};
        QString text = it->second;
        text.append(reinterpret_cast<const QChar*>(clock), 5);
        if (local.tm_sec == seconds % 60 && seconds >= 0) {
            // The zone's offset is whole minutes here: the text holds for the whole minute.
            lastMinute_ = seconds / 60;
            lastText_ = text;
        }
        return text;
    }

private:
    QLocale locale_;
    QString dateFormat_ = locale_.dateFormat(QLocale::ShortFormat);
    std::map<int64_t, QString> days_;
    std::optional<std::time_t> lastMinute_;
    QString lastText_;
};

// The name a document row shows for the file at `path` named `name`.
QString shownName(const std::string& name, const std::string& path) {
    if (extensionVisible(path)) return qs(name);
    std::string body, extension;
    Globals::gExtractBodyAndExtn(name, body, extension);
    return qs(body);
}

QTreeWidgetItem* newFolderRow(const std::string& name, const std::string& path) {
    auto* row = new QTreeWidgetItem();
    row->setText(Window1::kColName, qs(name));
    row->setIcon(Window1::kColName, Window1::MakeListIcon(-1));
    row->setText(Window1::kColPath, qs(path));
    row->setText(Window1::kColKind, QStringLiteral("0"));
    row->setTextAlignment(Window1::kColSize, Qt::AlignRight | Qt::AlignVCenter);
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return row;
}

} // namespace

void Window1::GetDocFolder() {
    const std::string& chosen = Globals::gPrefExS[Globals::gPrefExS_DocFolder];
    const platform::FolderItem folder =
        folderAt(!chosen.empty() ? chosen : Globals::gPrefS[Globals::gPrefS_DocFolderPosix]);
    staticText2_->setText(qs(folder.nativePath()));
    MakeListRoot(folder);
    popupMenu1_->addItem(qs(folder.name()));
    popupMenu1_->insertSeparator(1);
    popupMenu1_->addItem(QString::fromUtf8(kChooseFolder));
    popupMenu1_->setCurrentIndex(0);
}

void Window1::MakeListRoot(const platform::FolderItem& folder) {
    listbox1_->clear();
    QTreeWidgetItem* row = newFolderRow(folder.name(), folder.nativePath());
    listbox1_->addTopLevelItem(row);
    // Expanding raises the expand event, which lists the folder.
    row->setExpanded(true);
}

void Window1::Listbox1_ExpandRow(QTreeWidgetItem* row) { ExpRow(row); }

void Window1::ExpRow(QTreeWidgetItem* row) {
    if (!row) return;
    MakeList(row, folderAt(row->text(kColPath).toStdString()));
}

void Window1::MakeList(QTreeWidgetItem* row, const platform::FolderItem& folder) {
    if (!row) return;
    if (!folder.isFolder()) {
        platform::prompts().messageBox(kMsgFolderNotFound);
        if (!folder.nativePath().empty()) platform::prompts().messageBox(folder.nativePath());
        return;
    }
    // Each expansion reads the folder afresh, in its enumeration order. One
    // status call per entry (two for a link) gives its kind, size and dates.
    ::tzset();
    DateTexts dates;
    // One picture per kind, made when the first row of the kind needs it.
    std::map<int64_t, QIcon> icons;
    QList<QTreeWidgetItem*> rows;
    for (platform::FolderItem::Listed& entry : folder.listing()) {
        // A link shows under its own name and stands for what it leads to.
        std::string kindName = entry.name;
        if (entry.status && entry.status->isLink) {
            const platform::FolderItem item = resolved(platform::FolderItem(entry.path));
            entry.status = item.isNull() ? std::nullopt : item.status();
            kindName = item.name();
            entry.path = item.nativePath();
        }
        if (!entry.status) {
            // A link to nothing, or an entry gone since the folder was read.
        } else if (entry.status->isFolder) {
            rows.append(newFolderRow(entry.name, entry.path));
        } else {
            const int64_t kind = listKind(entry.path, kindName, true);
            if (kind > 0) {
                auto* doc = new QTreeWidgetItem();
                doc->setText(kColName, shownName(entry.name, entry.path));
                auto icon = icons.find(kind);
                if (icon == icons.end()) icon = icons.emplace(kind, QIcon(MakeListIcon(kind))).first;
                doc->setIcon(kColName, icon->second);
                doc->setText(kColCreated, dates.text(entry.status->created));
                doc->setText(kColModified, dates.text(entry.status->modified));
                doc->setText(kColSize, SizeText(entry.status->length));
                doc->setTextAlignment(kColSize, Qt::AlignRight | Qt::AlignVCenter);
                doc->setText(kColPath, qs(entry.path));
                doc->setText(kColKind, QString::number(kind));
                rows.append(doc);
            }
        }
        platform::Yield();
    }
    row->addChildren(rows);
}

int64_t Window1::MakeListKind(const platform::FolderItem& file) {
    return listKind(file.nativePath(), file.name(), file.exists() && !file.isFolder());
}

QPixmap Window1::MakeListIcon(int64_t kind) {
    switch (kind) {
    case -1: return Globals::gOSVer < 1010 ? shell::folderM() : shell::folderY();
    case 1:
    case 31: return shell::naviboard();
    case 2:
    case 32: return shell::navicard();
    default: return shell::fileAny();
    }
}

QString Window1::ShownName(const platform::FolderItem& file) { return shownName(file.name(), file.nativePath()); }

QString Window1::DateText(const platform::FolderItem& file, bool created) {
    const auto when = created ? file.creationDate() : file.modificationDate();
    if (!when) return {};
    ::tzset();
    return DateTexts().text(*when);
}

QString Window1::SizeText(int64_t bytes) {
    if (bytes < 0) return {};
    return QString::number(bytes / 1000) + QLatin1Char('K');
}

bool Window1::Listbox1_CellBackgroundPaint(QPainter& g, int64_t row, int /*column*/) {
    if (row % 2 != 0) g.fillRect(QRect(0, 0, listbox1_->width(), 24), QColor::fromRgb(QRgb(kOddRowColour)));
    return false;
}

void Window1::ShowListedFolder(const platform::FolderItem& folder) {
    {
        const QSignalBlocker quiet(popupMenu1_);
        popupMenu1_->removeItem(0);
        popupMenu1_->insertItem(0, qs(folder.name()));
        popupMenu1_->setCurrentIndex(0);
    }
    staticText2_->setText(qs(folder.nativePath()));
    MakeListRoot(folder);
}

void Window1::PopupMenu1_Change() {
    if (popupMenu1_->currentIndex() <= 1) return;
    const std::optional<std::string> chosen = platform::prompts().selectFolder(this, platform::FileDialogSpec{});
    const platform::FolderItem folder = chosen ? folderAt(*chosen) : platform::FolderItem();
    if (!folder.isNull()) {
        ShowListedFolder(folder);
        std::string& setting = Globals::gPrefExS[Globals::gPrefExS_DocFolder];
        if (sameFolderPath(folder, folderAt(Globals::gPrefS[Globals::gPrefS_DocFolderPosix]))) setting.clear();
        else setting = folder.nativePath();
    }
    popupMenu1_->setCurrentIndex(0);
}

} // namespace zovozazor
