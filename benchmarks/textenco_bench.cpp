// Guessing the encoding of a 1 MB Japanese text in Shift-JIS and in UTF-8,
// and of 1 MB of accented European text in UTF-8 (two-byte sequences only,
// whose words the guess reads letter by letter).
// For a side-by-side figure, time `nkf --guess` on the file that
// QM_BENCH_WRITE_TEXT names (the Shift-JIS text is written there).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/textenco.h"

namespace {

const char* const kJapaneseLine = "今日は良い天気です。明日も晴れるでしょう。【予定】14:00 打ち合わせ（会議室Ａ）ﾃﾞｰﾀ\n";
const char* const kEuropeanLine =
    "Größe der Straße: 25 °C, très bien, Déjà vu. Příliš žluťoučký kůň úpěl ďábelské ódy. Dzień dobry, "
    "Łódź! Mulțumesc, Ștefan. Teşekkürler, İstanbul. Ευχαριστώ πολύ. Добрый день, Москва.\n";

std::string megabyte(const std::string& encoding, const char* line = kJapaneseLine) {
    const std::string encoded = TextEnco::gEncText(line, "UTF-8", encoding);
    std::string text;
    while (text.size() < (1u << 20)) text += encoded;
    return text;
}

void BM_GuessMegabyte(benchmark::State& state, const std::string& encoding, const std::string& expected) {
    const std::string text = megabyte(encoding);
    if (const char* path = std::getenv("QM_BENCH_WRITE_TEXT"); path && encoding == "Shift-JIS")
        std::ofstream(path, std::ios::binary) << text;
    for (auto _ : state) {
        if (TextEnco::GuessJapaneseEncoding(text) != expected) state.SkipWithError("wrong guess");
    }
}

void BM_GuessEuropeanMegabyte(benchmark::State& state) {
    const std::string text = megabyte("UTF-8", kEuropeanLine);
    for (auto _ : state) {
        if (TextEnco::GuessJapaneseEncoding(text) != "UTF-8") state.SkipWithError("wrong guess");
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_GuessMegabyte, ShiftJIS, std::string("Shift-JIS"), std::string("Shift_JIS"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GuessMegabyte, UTF8, std::string("UTF-8"), std::string("UTF-8"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuessEuropeanMegabyte)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
