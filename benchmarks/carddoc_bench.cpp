// Card documents of 10,000 styled pages: building from card text, saving
// the serialized variant, and loading both variants.
#include "benchmain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "carddoc/carddb.h"
#include "foundation/styledtext.h"
#include "support/carddocbuilder.h"

namespace {

constexpr int kPages = 10000;

Globals::StyledText body(int i) {
    Globals::StyledText st;
    Globals::StyleRun a;
    a.font = "Hiragino Kaku Gothic ProN W3";
    a.size = 12;
    a.text = "ページ " + std::to_string(i) + " の本文です。会議の予定と持ち物を書いておきます。\n";
    Globals::StyleRun b = a;
    b.bold = true;
    b.size = 14;
    b.color = Globals::StyleRun::rgb(200, 0, 0);
    b.text = "重要: 資料を忘れないこと。";
    Globals::StyleRun c = a;
    c.underline = true;
    c.text = "\nPlain English text follows, with a few more words on the second line.";
    st.runs = {a, b, c};
    return st;
}

std::vector<testsupport::CardTextPage> textPages() {
    std::vector<testsupport::CardTextPage> pages;
    pages.reserve(kPages);
    for (int i = 0; i < kPages; ++i) {
        std::string header = i % 3 == 0   ? "出来事\t2021\t" + std::to_string(1 + i % 12) + "\t" + std::to_string(1 + i % 28) +
                                                "\t一時停止なし\t未完了\t毎月\t繰り上げなし\t予告日数3日\t" + std::to_string(i) +
                                                "\t2021.1.1 / 9:0:0\t2021.1.2 / 10:0:0"
                             : i % 3 == 1 ? "メモ\tリマインダに表示する\t2021.1.1 / 9:0:0\t"
                                          : "リンク\t/home/user/doc" + std::to_string(i) + ".txt\t2021.1.1 / 9:0:0\t";
        pages.push_back({header, "タイトル " + std::to_string(i), body(i).toAttributedText()});
    }
    return pages;
}

struct Fixture {
    QTemporaryDir dir;
    std::vector<testsupport::CardTextPage> pages = textPages();
    platform::FolderItem serial{dir.path().toStdString() + "/bench.qmcs"};
    platform::FolderItem container{dir.path().toStdString() + "/bench.qmc"};

    Fixture() {
        CardDB doc;
        testsupport::BuildCardDoc(doc, pages);
        doc.pDoc = serial;
        doc.SaveFileClass();
        testsupport::ContainerCardDoc c;
        for (int i = 0; i < kPages; ++i) {
            testsupport::ContainerPage p;
            p.kind = i % 2;
            p.title = "タイトル " + std::to_string(i);
            p.styleData = Globals::gStyleGet(body(i));
            c.pages.push_back(std::move(p));
        }
        c.writeTo(container);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_BuildFromCardText(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        CardDB doc;
        testsupport::BuildCardDoc(doc, f.pages);
        benchmark::DoNotOptimize(doc.pMxPage);
    }
}

void BM_SaveSerialized(benchmark::State& state) {
    auto& f = fixture();
    CardDB doc;
    testsupport::BuildCardDoc(doc, f.pages);
    doc.pDoc = platform::FolderItem(f.dir.path().toStdString() + "/saved.qmcs");
    for (auto _ : state) {
        if (!doc.SaveFileClass()) state.SkipWithError("save failed");
    }
}

void BM_LoadSerialized(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        CardDB doc;
        doc.pPath = f.serial.nativePath();
        doc.CheckPasswd();
        doc.InitAppClass(true, false);
        if (doc.pPref[2] != kPages) state.SkipWithError("wrong page count");
    }
}

void BM_LoadContainer(benchmark::State& state) {
    auto& f = fixture();
    testsupport::CardTypeFallback types;
    for (auto _ : state) {
        CardDB doc;
        doc.pPath = f.container.nativePath();
        doc.CheckPasswd();
        doc.InitAppClass(true, false);
        if (doc.pPref[2] != kPages) state.SkipWithError("wrong page count");
    }
}

} // namespace

BENCHMARK(BM_BuildFromCardText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSerialized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadContainer)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return qmbench::RunBenchmarks(argc, argv);
}
