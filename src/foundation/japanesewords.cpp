#include "foundation/japanesewords.h"

#include <unicode/normalizer2.h>
#include <unicode/ucharstrie.h>
#include <unicode/udata.h>
#include <unicode/uscript.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bitset>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

namespace TextEnco::JapaneseWords {

namespace {

UBool acceptDictionary(void*, const char*, const char*, const UDataInfo* info) {
    return info->size >= 20 && info->isBigEndian == U_IS_BIG_ENDIAN && info->charsetFamily == U_CHARSET_FAMILY &&
           info->dataFormat[0] == 'D' && info->dataFormat[1] == 'i' && info->dataFormat[2] == 'c' &&
           info->dataFormat[3] == 't' && info->formatVersion[0] == 1;
}

// The dictionary's data, a trie of UTF-16 units whose values are the
// words' costs, stays open for the program's life and is closed with it.
class Dictionary {
public:
    Dictionary() {
        UErrorCode err = U_ZERO_ERROR;
        data_ = udata_openChoice(U_ICUDATA_NAME U_TREE_SEPARATOR_STRING "brkitr", "dict", "cjdict", acceptDictionary,
                                 nullptr, &err);
        if (U_FAILURE(err) || !data_) {
            data_ = nullptr;
            return;
        }
        // The header: the trie's offset, two reserved offsets, the total
        // size and the trie's kind (1: of UTF-16 units; 8: with values).
        const auto* indexes = static_cast<const int32_t*>(udata_getMemory(data_));
        if ((indexes[4] & 7) != 1 || (indexes[4] & 8) == 0 || indexes[0] < 8 * 4 || indexes[0] >= indexes[3]) return;
        trie_ = reinterpret_cast<const UChar*>(reinterpret_cast<const char*>(indexes) + indexes[0]);
    }
    ~Dictionary() {
        if (data_) udata_close(data_);
    }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    const UChar* trie() const { return trie_; }

private:
    UDataMemory* data_ = nullptr;
    const UChar* trie_ = nullptr;
};

const UChar* dictionary() {
    static const Dictionary d;
    return d.trie();
}

// What ICU's word breaking takes for the longest word, and for the longest
// run of katakana it weighs as one word.
constexpr int32_t kLongestWord = 20;
constexpr int32_t kLongestKatakanaRun = 20;

// The cost of a run of katakana that is no word of the dictionary, by its
// length: ICU's, which weighs runs of three to six letters as likely as
// words, but at most what a rare kanji standing alone costs a letter (ICU
// gives a run of two letters more than two such kanji, and one of more than
// eight letters more than any word).
long katakanaCost(int32_t length) {
    static const long costs[] = {8192, 984, 408, 240, 204, 252, 300, 372, 480};
    const long icu = length < int32_t(std::size(costs)) ? costs[length] : 8192;
    return length < 2 ? icu : std::min(icu, kRareKanjiCost * length);
}

bool isKatakana(UChar32 c) { return (c >= 0x30A1 && c <= 0x30FE && c != 0x30FB) || (c >= 0xFF66 && c <= 0xFF9F); }

// Kana's iteration marks stand for the letter before them, voiced by the
// voiced ones ("いすゞ" is "いすず", "ほゞ" "ほぼ"); the dictionary holds the
// words spelt out.
icu::UnicodeString spelledOut(const icu::UnicodeString& text, const icu::Normalizer2* nfc) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        const UChar32 c = text.char32At(i);
        const bool hiragana = c == 0x309D || c == 0x309E, katakana = c == 0x30FD || c == 0x30FE;
        const UChar32 before = out.isEmpty() ? 0 : out.char32At(out.length() - 1);
        const bool kana = hiragana ? before >= 0x3041 && before <= 0x3096 : before >= 0x30A1 && before <= 0x30FA;
        if (!(hiragana || katakana) || !kana) {
            out.append(c);
            continue;
        }
        if (c == 0x309D || c == 0x30FD) {
            out.append(before);
            continue;
        }
        // The voiced form, where the letter has one.
        icu::UnicodeString voiced;
        UErrorCode err = U_ZERO_ERROR;
        voiced.append(before).append(UChar(0x3099));
        voiced = nfc->normalize(voiced, err);
        out.append(U_SUCCESS(err) && voiced.countChar32() == 1 ? voiced : icu::UnicodeString(before));
    }
    return out;
}

// Kanji that code page 932's vendor rows (NEC's selection of IBM's
// extensions and IBM's own) add as another form of a kanji of JIS X 0208,
// as family and given names write them ("髙橋", "山﨑", "德永", "栁田",
// "濵田", "瀨戸"). The dictionary holds the names in their standard form,
// and a vendor form counts as that. (The vendor rows' compatibility
// ideographs, "隆" and "神" among them, are their standard forms by
// normalisation already.) Sorted by the vendor form.
constexpr std::pair<UChar, UChar> kStandardForms[] = {
    {0x514A, 0x514C},  // 兊 兌
    {0x519D, 0x5B9C},  // 冝 宜
    {0x51EC, 0x98A8},  // 凬 風
    {0x548A, 0x548C},  // 咊 和
    {0x5586, 0x54F2},  // 喆 哲
    {0x589E, 0x5897},  // 增 増
    {0x5BEC, 0x5BDB},  // 寬 寛
    {0x5D27, 0x5D69},  // 崧 嵩
    {0x5FB7, 0x5FB3},  // 德 徳
    {0x6085, 0x60A6},  // 悅 悦
    {0x608A, 0x54F2},  // 悊 哲
    {0x6460, 0x7DCF},  // 摠 総
    {0x654E, 0x6559},  // 敎 教
    {0x663B, 0x6602},  // 昻 昂
    {0x6673, 0x6670},  // 晳 晰
    {0x66FB, 0x6607},  // 曻 昇
    {0x6766, 0x6749},  // 杦 杉
    {0x6801, 0x67F3},  // 栁 柳
    {0x6852, 0x6851},  // 桒 桑
    {0x6A46, 0x7121},  // 橆 無
    {0x6A6B, 0x6A2A},  // 橫 横
    {0x6DF8, 0x6E05},  // 淸 清
    {0x6FF5, 0x6FF1},  // 濵 濱
    {0x7028, 0x702C},  // 瀨 瀬
    {0x7147, 0x8F1D},  // 煇 輝
    {0x7501, 0x74F6},  // 甁 瓶
    {0x7DA0, 0x7DD1},  // 綠 緑
    {0x7DD6, 0x7DD2},  // 緖 緒
    {0x7F47, 0x6A3D},  // 罇 樽
    {0x7FA1, 0x7FA8},  // 羡 羨
    {0x85B0, 0x85AB},  // 薰 薫
    {0x88F5, 0x88F4},  // 裵 裴
    {0x8CF4, 0x983C},  // 賴 頼
    {0x8D12, 0x8CE2},  // 贒 賢
    {0x90DE, 0x90CE},  // 郞 郎
    {0x9115, 0x90F7},  // 鄕 郷
    {0x9206, 0x925B},  // 鈆 鉛
    {0x969D, 0x5CF6},  // 隝 島
    {0x974D, 0x9DB4},  // 靍 鶴
    {0x974F, 0x9DB4},  // 靏 鶴
    {0x9751, 0x9752},  // 靑 青
    {0x9AD9, 0x9AD8},  // 髙 高
    {0x9ED1, 0x9ED2},  // 黑 黒
    {0xFA11, 0x5D0E},  // 﨑 崎
};

} // namespace

UChar32 standardForm(UChar32 c) {
    // Most letters are none: one bit each tells.
    static const std::bitset<0x10000> vendor = [] {
        std::bitset<0x10000> bits;
        for (const auto& [form, standard] : kStandardForms) bits.set(form);
        return bits;
    }();
    if (c < 0 || c > 0xFFFF || !vendor.test(size_t(c))) return c;
    const auto* end = std::end(kStandardForms);
    const auto* at = std::lower_bound(std::begin(kStandardForms), end, c,
                                      [](const std::pair<UChar, UChar>& p, UChar32 v) { return UChar32(p.first) < v; });
    return at != end && UChar32(at->first) == c ? UChar32(at->second) : c;
}

Broken breakLetters(const icu::UnicodeString& letters) {
    Broken result;
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
    const icu::Normalizer2* nfc = U_SUCCESS(err) ? icu::Normalizer2::getNFCInstance(err) : nullptr;
    // Most runs are full-width already and hold no iteration mark.
    const bool plain = U_SUCCESS(err) && nfkc->quickCheck(letters, err) == UNORM_YES &&
                       letters.indexOf(UChar(0x309D)) < 0 && letters.indexOf(UChar(0x309E)) < 0 &&
                       letters.indexOf(UChar(0x30FD)) < 0 && letters.indexOf(UChar(0x30FE)) < 0;
    const icu::UnicodeString text =
        plain || U_FAILURE(err) ? letters : spelledOut(nfkc->normalize(letters, err), nfc);
    const icu::UnicodeString& s = U_SUCCESS(err) ? text : letters;
    const int32_t n = s.length();
    result.letters = s.countChar32();
    if (n == 0) return result;
    // The letters with code page 932's vendor forms of kanji as their
    // standard forms (each one UTF-16 unit, as its form is); empty where
    // none is.
    icu::UnicodeString standard;
    for (int32_t i = 0; i < n; ++i) {
        const UChar32 form = standardForm(s[i]);
        if (form == s[i]) continue;
        if (standard.isEmpty()) standard = s;
        standard.setCharAt(i, UChar(form));
    }
    const UChar* d = dictionary();
    // Cheapest cost up to each position, and the step that reached it.
    struct Step {
        long cost = LONG_MAX;
        int32_t from = -1;
        bool word = false;  // a dictionary word of two or more letters
    };
    std::vector<Step> best(size_t(n) + 1);
    best[0].cost = 0;
    auto reach = [&](int32_t from, int32_t to, long cost, bool word) {
        const long total = best[size_t(from)].cost + cost;
        if (total < best[size_t(to)].cost) best[size_t(to)] = {total, from, word};
    };
    // The words of two or more letters that the letters from i on begin
    // with, vendor forms of kanji taken as their standard forms.
    auto standardWords = [&](int32_t i) {
        icu::UCharsTrie trie(d);
        UStringTrieResult found = USTRINGTRIE_NO_MATCH;
        for (int32_t j = i, letters = 0; j < n && letters < kLongestWord; ++j) {
            found = j == i ? trie.first(standard[j]) : trie.next(standard[j]);
            if (!U16_IS_LEAD(standard[j])) ++letters;
            if (USTRINGTRIE_HAS_VALUE(found) && !U16_IS_LEAD(standard[j]) && letters > 1)
                reach(i, j + 1, trie.getValue(), true);
            if (!USTRINGTRIE_HAS_NEXT(found)) break;
        }
    };
    for (int32_t i = 0; i < n; i = s.moveIndex32(i, 1)) {
        if (best[size_t(i)].cost == LONG_MAX) continue;
        const UChar32 c = s.char32At(i);
        const int32_t next = i + U16_LENGTH(c);
        bool single = false;
        if (d) {
            icu::UCharsTrie trie(d);
            UStringTrieResult found = USTRINGTRIE_NO_MATCH;
            for (int32_t j = i, letters = 0; j < n && letters < kLongestWord; ++j) {
                found = j == i ? trie.first(s[j]) : trie.next(s[j]);
                if (!U16_IS_LEAD(s[j])) ++letters;
                if (USTRINGTRIE_HAS_VALUE(found) && !U16_IS_LEAD(s[j])) {
                    single = single || j + 1 == next;
                    reach(i, j + 1, trie.getValue(), letters > 1);
                }
                if (!USTRINGTRIE_HAS_NEXT(found)) break;
            }
            // A vendor form makes the words its standard form makes; by
            // itself it is the letter it is.
            if (!standard.isEmpty()) standardWords(i);
        }
        if (!single) reach(i, next, kUnknownCost, false);
        // A run of katakana weighs as one word from its first letter on.
        if (isKatakana(c) && (i == 0 || !isKatakana(s.char32At(i - 1)))) {
            int32_t end = next, length = 1;
            while (end < n && length < kLongestKatakanaRun && isKatakana(s.char32At(end))) {
                end = s.moveIndex32(end, 1);
                ++length;
            }
            if (length < kLongestKatakanaRun) reach(i, end, katakanaCost(length), false);
        }
    }
    result.cost = best[size_t(n)].cost;
    for (int32_t at = n; at > 0; at = best[size_t(at)].from) {
        const int32_t from = best[size_t(at)].from;
        if (best[size_t(at)].word) {
            result.wordLetters += s.countChar32(from, at - from);
        } else if (result.letters > 1) {
            for (int32_t k = from; k < at; k = s.moveIndex32(k, 1)) {
                UErrorCode e = U_ZERO_ERROR;
                if (uscript_getScript(s.char32At(k), &e) == USCRIPT_HAN) ++result.looseKanji;
            }
        }
    }
    return result;
}

} // namespace TextEnco::JapaneseWords
