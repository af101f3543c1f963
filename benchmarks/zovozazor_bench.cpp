// The main window's two long jobs: listing a folder of 5,000 documents, and
// turning a card document of 10,000 styled pages into card text (both
// variants; the load included, as a selection in the list does it, the
// load alone and the text writer alone). Beside them, in the same run: a bare readdir + stat
// walk of the same folder, and, where libplist is installed, its parse of
// the serialized document with every nested archive in it.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "referenceplist.h"

#include "carddoc/carddb.h"
#include "foundation/styledtext.h"
#include "shell/filetypes.h"
#include "support/carddocbuilder.h"
#include "zovozazor/doclist.h"
#include "zovozazor/doctext.h"
#include "zovozazor/window1.h"

namespace {

constexpr int kDocuments = 5000;
constexpr int kPages = 10000;

Globals::StyledText body(int i) {
    Globals::StyleRun a;
    a.font = "Hiragino Kaku Gothic ProN W3";
    a.size = 12;
    a.text = "ページ " + std::to_string(i) + " の本文です。会議の予定と持ち物を書いておきます。\n";
    Globals::StyleRun b = a;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(200, 0, 0);
    b.text = "重要: 資料を忘れないこと。";
    Globals::StyledText st;
    st.runs = {a, b};
    return st;
}

struct Fixture {
    QTemporaryDir dir;
    std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "documents";
    platform::FolderItem serial{dir.path().toStdString() + "/large.qmcs"};
    platform::FolderItem container{dir.path().toStdString() + "/large.qmc"};

    Fixture() {
        shell::_InitFileTypes();
        // The bundle's row pictures, found where the program finds them.
        const std::filesystem::path contents = std::filesystem::path(dir.path().toStdString()) / "App.app" / "Contents";
        std::filesystem::create_directories(contents);
        std::filesystem::create_directory_symlink(std::filesystem::path(QM_RESOURCES_DIR), contents / "Resources");
        platform::setBundleContentsOverride(contents.string());
        // 5,000 documents of the four kinds, 2 KB each.
        std::filesystem::create_directories(folder);
        const char* extensions[] = {".qmcs", ".qmbs", ".qmc", ".qmb"};
        const std::string data(2048, 'x');
        for (int i = 0; i < kDocuments; ++i) {
            std::ofstream out(folder / ("文書 " + std::to_string(i) + extensions[i % 4]), std::ios::binary);
            out << data;
        }

        std::vector<testsupport::CardTextPage> pages;
        testsupport::ContainerCardDoc c;
        for (int i = 0; i < kPages; ++i) {
            const std::string n = std::to_string(i);
            const std::string header =
                i % 3 == 0   ? "出来事\t2021\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
                                   "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + n +
                                   "\t2021.1.1 / 9:0:0\t2021.1.2 / 10:0:0"
                : i % 3 == 1 ? "メモ\tリマインダに表示する\t2021.1.1 / 9:0:0\t"
                             : "リンク\t/home/user/doc" + n + ".txt\t2021.1.1 / 9:0:0\t";
            pages.push_back({header, "タイトル " + n, body(i).toAttributedText()});
            testsupport::ContainerPage p;
            p.kind = i % 2;
            p.title = "タイトル " + n;
            p.styleData = Globals::gStyleGet(body(i));
            c.pages.push_back(std::move(p));
        }
        testsupport::WriteSerialCardDoc(serial, pages);
        c.writeTo(container);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

zovozazor::Window1& window() {
    static zovozazor::Window1* w = new zovozazor::Window1();
    return *w;
}

void BM_ListFolder5000Documents(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    const platform::FolderItem folder(f.folder);
    for (auto _ : state) {
        w.MakeListRoot(folder);
        if (w.Listbox1()->topLevelItem(0)->childCount() != kDocuments) state.SkipWithError("wrong row count");
    }
    state.counters["rows"] = kDocuments;
}

// The same folder read bare: every entry's name and one stat, sorted.
void BM_ReferenceReaddirStatWalk(benchmark::State& state) {
    auto& f = fixture();
    const std::string folder = f.folder.string();
    for (auto _ : state) {
        std::vector<std::pair<std::string, struct stat>> rows;
        DIR* d = opendir(folder.c_str());
        while (dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat st {};
            const std::string path = folder + "/" + e->d_name;
            if (stat(path.c_str(), &st) == 0) rows.emplace_back(e->d_name, st);
        }
        closedir(d);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        if (rows.size() != size_t(kDocuments)) state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
}

void BM_CardToText10000Pages_Serialized(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    for (auto _ : state) {
        std::string text = w.GetBin_Card(f.serial);
        if (text.empty()) state.SkipWithError("no text");
        benchmark::DoNotOptimize(text);
    }
}

// The load alone, as a selection makes it (password check included): the
// figure to set document-to-text beside.
void BM_CardLoadOnly10000Pages_Serialized(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        CardDB doc;
        doc.pPath = f.serial.nativePath();
        if (!doc.CheckPasswd()) state.SkipWithError("refused");
        doc.InitAppClass(true, false);
        if (doc.PagesToShow() != kPages) state.SkipWithError("wrong page count");
    }
}

void BM_CardToText10000Pages_Container(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    for (auto _ : state) {
        std::string text = w.GetBin_Card(f.container);
        if (text.empty()) state.SkipWithError("no text");
        benchmark::DoNotOptimize(text);
    }
}

void BM_CardTextWriterOnly10000Pages(benchmark::State& state) {
    auto& f = fixture();
    CardDB doc;
    doc.pPath = f.serial.nativePath();
    doc.InitAppClass(true, false);
    if (doc.pPref[CardDB::pPref_PageCount] != kPages) state.SkipWithError("wrong page count");
    for (auto _ : state) {
        std::string text = zovozazor::CardTextOf(doc).value_or(std::string());
        benchmark::DoNotOptimize(text);
    }
}

// Showing the 10,000-page card's text in the main window's text area.
void BM_ShowText10000Pages(benchmark::State& state) {
    auto& f = fixture();
    zovozazor::Window1& w = window();
    const std::string text = w.GetBin_Card(f.serial);
    for (auto _ : state) w.SetText("large.qmcs", text);
    state.counters["chars"] = double(w.EditField1()->document()->characterCount());
}
BENCHMARK(BM_ShowText10000Pages)->Unit(benchmark::kMillisecond);

#ifdef QM_HAVE_LIBPLIST
// libplist's parse of the serialized document file: the outer list and
// every nested archive in it.
void BM_ReferenceParseWithNested(benchmark::State& state) {
    auto& f = fixture();
    std::ifstream in(f.serial.path(), std::ios::binary);
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        plist_t root = nullptr;
        plist_from_bin(doc.data(), uint32_t(doc.size()), &root);
        if (!root) state.SkipWithError("no root");
        for (plist_t inner : referenceplist::nestedOf(root)) plist_free(inner);
        plist_free(root);
    }
}
BENCHMARK(BM_ReferenceParseWithNested)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(BM_ListFolder5000Documents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceReaddirStatWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardToText10000Pages_Serialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardLoadOnly10000Pages_Serialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardToText10000Pages_Container)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardTextWriterOnly10000Pages)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Widgets without a display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
