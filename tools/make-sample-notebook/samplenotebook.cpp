/*
 * Writes a sample home folder for the program: settings under .config, the day table, time-zone
 * table and data files under .local/share, a second set of data files inside an application
 * bundle's Resources folder, and a Documents folder of card, board and plain-text documents.
 * WriteSampleNotebook builds every path from one absolute home and runs each folder and file step
 * in a single && chain, so the first failure stops the rest. Each step reports through a Writer,
 * which adds every written path to Result::written and keeps only the first error. The file-type
 * table is set up before any file is written, and the optional large card comes last.
 */
#include "samplenotebook.h"

#include "carddoc/carddb.h"
#include "foundation/enigma.h"
#include "foundation/globals.h"
#include "foundation/styledtext.h"
#include "platform/binarystream.h"
#include "platform/files.h"
#include "shell/app.h"
#include "shell/filetypes.h"
#include "shell/prefrecords.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"
#include "support/datafilebuilder.h"

#include <filesystem>
#include <system_error>

namespace samplenotebook {

namespace fs = std::filesystem;

namespace {

// Used for every run of the sample texts and as the font setting in the preferences.
constexpr const char* kFont = "Hiragino Kaku Gothic ProN W3";

// A body of a plain run and a bold red run.
Globals::StyledText twoRuns(const std::string& plain, const std::string& bold) {
    Globals::StyleRun a;
    a.text = plain;
    a.font = kFont;
    a.size = 12;
    // b starts as a copy of a, so both runs share the font; b then changes weight, size and
    // colour.
    Globals::StyleRun b = a;
    b.text = bold;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(0xCC, 0, 0);
    Globals::StyledText st;
    st.runs = {a, b};
    return st;
}

// Holds a reference to the Result, so it must not outlive it.
class Writer {
public:
    explicit Writer(Result& r) : r_(r) {}

    // create_directories reports no error when the folder already exists, so an existing home can
    // be reused.
    bool folder(const fs::path& p) {
        std::error_code ec;
        fs::create_directories(p, ec);
        if (ec) return fail("cannot create folder " + p.string() + ": " + ec.message());
        return true;
    }
    bool done(const fs::path& p, bool ok) {
        if (!ok) return fail("cannot write " + p.string());
        r_.written.push_back(p.string());
        return true;
    }
    // Only the first message is kept, so a later failure in the same chain cannot hide the cause;
    // it returns false so callers can return it directly.
    bool fail(const std::string& what) {
        if (r_.error.empty()) r_.error = what;
        return false;
    }

private:
    Result& r_;
};

// The notebook's second-generation settings: 101 integers, 41 strings (17
// to 19 as blocks), no pairs. The documents folder is given as its native
// path; the stored path data of slot 19 stays empty.
bool writeNotebookPrefs(Writer& w, const fs::path& prefFolder, const std::string& documents) {
    std::vector<int64_t> ints(101, 0);
    std::vector<std::string> strings(41);
    strings[Globals::gPrefS_DataFolder] = kDataFolderName;
    strings[Globals::gPrefS_BoardName] = "日記ボード";
    strings[Globals::gPrefS_FontName] = kFont;
    strings[Globals::gPrefS_DocFolderPosix] = documents;

    // The record order is the version item, the integer count and integers, the string count and
    // strings, then the pair count.
    shell::PrefRecordWriter out(Enigma::PrefKey());
    out.writeItem("pref:2");
    out.writeNumber(int64_t(ints.size()));
    for (int64_t v : ints) out.writeNumber(v);
    out.writeNumber(int64_t(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
        // Slots 17, 18 and gPrefS_DocFolder are written as blocks, every other slot as an item.
        const bool block = i == 17 || i == 18 || i == size_t(Globals::gPrefS_DocFolder);
        if (block) out.writeBlock(strings[i]);
        else out.writeItem(strings[i]);
    }
    out.writeNumber(0);  // no pairs
    // The checks on failed() run after all writes; the documents path is the only string here
    // whose length comes from input, so a failure is reported as that path being too long.
    if (out.failed())
        return w.fail("the documents folder's path is too long for the notebook's settings (" +
                      std::to_string(shell::kPrefItemMaxBytes) + " bytes at most): " + documents);
    const fs::path file = prefFolder / "pref2";
    return w.done(file, FileTypes::CreateBinaryFile(platform::FolderItem(file), "prefFile", out.data()));
}

// The day table: every day of 1995 to 2039, holiday category in bits 11-13
// for New Year's Day (1), the spring equinox (2) and Christmas (3).
bool writeDayTable(Writer& w, const fs::path& dataFolder) {
    platform::BinaryWriter out;
    for (int row = 0; row < Globals::kDayRows; ++row) {
        for (int col = 0; col < Globals::kDayCols; ++col) {
            // Every month gets 31 columns: column 81 gives 81 / 31 = 2, month 3, and 81 % 31 = 19,
            // day 20, the spring equinox mark. Each row gets the same marks, so every year has the
            // same three holidays.
            const int month = col / 31 + 1, day = col % 31 + 1;
            uint32_t v = 0;
            if (month == 1 && day == 1) v = 1u << 11;
            else if (month == 3 && day == 20) v = 2u << 11;
            else if (month == 12 && day == 25) v = 3u << 11;
            out.writeUInt32(v);
        }
    }
    const fs::path file = dataFolder / "days2";
    return w.done(file, platform::writeFileAtomic(platform::FolderItem(file), out.data()));
}

// The time-zone table that iCalendar conversions read.
bool writeTimeZoneTable(Writer& w, const fs::path& dataFolder) {
    const fs::path file = dataFolder / "tzone.txt";
    return w.done(file, platform::writeFileAtomic(platform::FolderItem(file), kTimeZoneTable));
}

bool writeContainerCard(Writer& w, const fs::path& file) {
    testsupport::ContainerCardDoc doc;
    testsupport::ContainerPage event;
    // Kind 0 is an event page and kind 1 a memo; times use the "Y.M.D / h:m:s" text form.
    event.kind = 0;
    event.eventNumber = 1;
    event.created = "2024.4.1 / 9:0:0";
    event.modified = "2024.4.2 / 10:30:0";
    event.year = "2024";
    event.month = "4";
    event.day = "15";
    event.repeat = 3;
    event.noticeDays = 2;
    event.title = "定例会議";
    event.styleData = Globals::gStyleGet(twoRuns("会議は10時から。\n", "資料を忘れずに。"));
    doc.pages.push_back(event);

    testsupport::ContainerPage memo;
    memo.kind = 1;
    memo.created = "2024.4.3 / 8:15:0";
    memo.modified = "";
    // The memo's date, 1995-01-01, is the first day the day table covers; its modified time is
    // left empty.
    memo.year = "1995";
    memo.month = "1";
    memo.day = "1";
    memo.reminder = 1;
    memo.title = "買い物リスト";
    memo.styleData = Globals::gStyleGet(twoRuns("牛乳\n", "パン"));
    doc.pages.push_back(memo);
    return w.done(file, doc.writeTo(platform::FolderItem(file)));
}

bool writeSerialCard(Writer& w, const fs::path& file) {
    // Each page is a tab-separated header, a title and a body; the second page links to a path
    // that is not created here.
    std::vector<testsupport::CardTextPage> pages = {
        {"出来事\t2024\t5\t20\t一時停止なし\t完了\t毎週\t繰り上げなし\t予告なし\t2\t2024.5.1 / 9:0:0\t2024.5.2 / 9:30:0",
         "週次報告", twoRuns("進捗をまとめる。\n", "金曜日までに提出。").toAttributedText()},
        {"リンク\t/home/user/資料/計画.txt\t2024.5.3 / 12:0:0\t2024.5.3 / 12:0:0", "計画の資料",
         platform::AttributedText(QStringLiteral("/home/user/資料"))},
    };
    return w.done(file, testsupport::WriteSerialCardDoc(platform::FolderItem(file), pages));
}

bool writePasswordCard(Writer& w, const fs::path& file) {
    std::vector<testsupport::CardTextPage> pages = {
        {"メモ\tリマインダに表示しない\t2024.6.1 / 7:0:0\t2024.6.1 / 7:0:0", "暗証番号",
         twoRuns("金庫の番号は ", "1234").toAttributedText()},
    };
    // Only this card is written with kPassword, which main prints for the user.
    return w.done(file, testsupport::WriteSerialCardDoc(platform::FolderItem(file), pages, kPassword));
}

bool writeContainerBoard(Writer& w, const fs::path& file) {
    testsupport::ContainerBoardDoc doc;
    // The items are added out of date order, with 2023 last.
    doc.addItem(2024, 1, 1, "元日。初詣に行く。");
    doc.addItem(2024, 2, 14, "チョコレートを買う。\n夜は外食。");
    doc.addItem(2023, 12, 31, "大晦日。");
    return w.done(file, doc.writeTo(platform::FolderItem(file)));
}

bool writeSerialBoard(Writer& w, const fs::path& file,
                      const std::vector<std::tuple<int64_t, int64_t, int64_t, std::string>>& days) {
    return w.done(file, testsupport::WriteSerialBoard(platform::FolderItem(file), days));
}

// The auxiliary data files. The user's installed copies differ a little from
// the application's own, as after some editing.
bool writeDataFiles(Writer& w, const fs::path& folder, bool installed) {
    using testsupport::DataFileForm;
    // The installed copies use the older form and the application's copies the current one.
    const DataFileForm userForm = installed ? DataFileForm::Old : DataFileForm::Current;

    std::vector<std::string> items = {"会議", "打ち合わせ", "締め切り", "誕生日", "通院", "買い物", "旅行", "支払い"};
    // Each installed list gets one extra entry, so the two sets differ.
    if (installed) items.push_back("ジム");

    std::vector<std::pair<std::string, std::string>> words = {
        {"会議室A", "場所"}, {"東京本社", "場所"}, {"山田さん", "人"},
        {"佐藤さん", "人"},  {"資料作成", "作業"}, {"見積書", "書類"}};
    if (installed) words.push_back({"大阪支店", "場所"});

    // Text rows alternate with icon rows whose text is empty.
    std::vector<testsupport::BtagRow> tags = {
        {"重要", std::nullopt},
        {"", testsupport::FramedIcon(0xE04040, 0x802020)},
        {"完了", std::nullopt},
        {"", testsupport::FramedIcon(0x4080E0, 0x204080)},
        {"保留", std::nullopt},
    };
    if (installed) tags.push_back({"要確認", std::nullopt});

    std::vector<testsupport::WizdQuestion> wizard = {
        {"今日の予定は何ですか？", {{"会議", "10時から会議室Aで定例会議。"}, {"外出", "午後は取引先を訪問。"}}},
        {"体調はどうですか？", {{"良い", "特に問題なし。"}, {"悪い", "早めに休む。"}}},
        {"明日の準備は？", {}},
    };

    // Each data file is named by its kind inside the given folder.
    const auto put = [&](const char* kind, const std::string& bytes) {
        const fs::path file = folder / kind;
        return w.done(file, testsupport::WriteDataFile(platform::FolderItem(file), bytes));
    };
    return put("btag", testsupport::BtagFile(tags)) && put("ckid", testsupport::CkidFile(items, userForm)) &&
           put("wizd", testsupport::WizdFile(wizard, userForm)) && put("word", testsupport::WordFile(words));
}

} // namespace

// Even-indexed pages are events dated month 1 + i % 12, day 1 + i % 28, so the day is always
// valid; odd ones are memos. For i = 14 that is the 15th page, dated 3/15. A negative count
// reserves nothing and writes an empty card.
bool WriteLargeCard(const std::string& path, int64_t pages) {
    std::vector<testsupport::CardTextPage> list;
    list.reserve(size_t(std::max<int64_t>(0, pages)));
    for (int64_t i = 0; i < pages; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string header =
            i % 2 == 0 ? "出来事\t2024\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
                             "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + n +
                             "\t2024.1.1 / 9:0:0\t2024.1.2 / 10:0:0"
                       : "メモ\tリマインダに表示する\t2024.1.1 / 9:0:0\t";
        list.push_back({header, "ページ " + n,
                        twoRuns("ページ " + n + " の本文です。\n", "大事なところは太字で。").toAttributedText()});
    }
    return testsupport::WriteSerialCardDoc(platform::FolderItem(path), list);
}

Result WriteSampleNotebook(const std::string& homePath, int64_t extraPages) {
    Result r;
    Writer w(r);
    // An empty path is refused before anything is created.
    if (homePath.empty()) {
        r.error = "no folder given";
        return r;
    }
    std::error_code ec;
    // lexically_normal folds "." and ".." parts, so the documents path stored in the settings is
    // absolute and plain.
    const fs::path home = fs::absolute(fs::path(homePath), ec).lexically_normal();
    if (ec) {
        r.error = "cannot make an absolute path of " + homePath;
        return r;
    }
    // Files without Mac codes are typed by their extension, as in the program.
    shell::_InitFileTypes();

    const fs::path prefFolder = home / ".config" / shell::kPrefFolderName;
    const fs::path dataFolder = home / ".local" / "share" / "Quilmeret III" / kDataFolderName;
    const fs::path factoryData = home / fs::path(kNotebookApp) / "Contents" / "Resources" / kDataFolderName;
    const fs::path documents = home / fs::path(kDocumentsFolder);
    const fs::path sub = documents / kSubFolder;
    // Set before any write, so the folder is reported even when a later step fails.
    r.documentsFolder = documents.string();

    // Folders come before the files put in them; the settings need only the documents path, not
    // its contents.
    bool ok = w.folder(prefFolder) && w.folder(dataFolder) && w.folder(documents) && w.folder(sub) &&
              writeNotebookPrefs(w, prefFolder, documents.string()) && writeDayTable(w, dataFolder) &&
              writeDataFiles(w, dataFolder, true) && w.folder(factoryData) && writeDataFiles(w, factoryData, false) &&
              writeTimeZoneTable(w, dataFolder) &&
              writeContainerCard(w, documents / kContainerCard) && writeSerialCard(w, documents / kSerialCard) &&
              writePasswordCard(w, documents / kPasswordCard) && writeContainerBoard(w, documents / kContainerBoard) &&
              writeSerialBoard(w, documents / kSerialBoard, {{2024, 3, 3, "ひな祭り。"}, {2024, 5, 5, "こどもの日。\n柏餅を食べる。"}}) &&
              writeSerialBoard(w, sub / kSubFolderBoard, {{2020, 7, 24, "夏休み。"}}) &&
              w.done(documents / kPlainText,
                     platform::writeFileAtomic(platform::FolderItem(documents / kPlainText), "ただのテキストです。\n"));
    // The large card is written only when every other step succeeded and pages were asked for.
    if (ok && extraPages > 0) ok = w.done(documents / kLargeCard, WriteLargeCard((documents / kLargeCard).string(), extraPages));
    r.ok = ok;
    return r;
}

} // namespace samplenotebook
