#include "foundation/textenco.h"

#include "foundation/japanesewords.h"
#include "foundation/writtenletters.h"
#include "platform/text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/normalizer2.h>
#include <unicode/ucptrie.h>
#include <unicode/ucsdet.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace TextEnco {

namespace {

enum class Enc { ShiftJIS, UTF8, UTF16, UTF16LE, EUC, JIS };

// The name table. Any name not in it stands for the default encoding.
Enc lookup(const std::string& name) {
    struct Row {
        const char* name;
        Enc enc;
    };
    static const Row rows[] = {
        {"Shift-JIS", Enc::ShiftJIS}, {"UTF-8", Enc::UTF8}, {"UTF-16", Enc::UTF16}, {"UTF-16LE", Enc::UTF16LE},
        {"EUC", Enc::EUC},            {"JIS", Enc::JIS},    {"デフォルト", Enc::UTF8},
    };
    for (const Row& r : rows)
        if (platform::EqualsCI(name, r.name)) return r.enc;
    return Enc::UTF8;
}

const char* internetName(Enc e) {
    switch (e) {
    case Enc::ShiftJIS: return "Shift_JIS";
    case Enc::UTF8: return "UTF-8";
    case Enc::UTF16: return "UTF-16";
    case Enc::UTF16LE: return "UTF-16LE";
    case Enc::EUC: return "EUC-JP";
    case Enc::JIS: return "ISO-2022-JP";
    }
    return "UTF-8";
}

// ICU converter names of the legacy encodings.
constexpr const char* kIcuShiftJIS = "windows-31j";
constexpr const char* kIcuEUC = "EUC-JP";
constexpr const char* kIcuJIS = "ISO_2022,locale=ja,version=0";

class Converter {
public:
    explicit Converter(const char* name) {
        UErrorCode err = U_ZERO_ERROR;
        cnv_ = ucnv_open(name, &err);
        if (U_FAILURE(err) && cnv_) {
            ucnv_close(cnv_);
            cnv_ = nullptr;
        }
    }
    ~Converter() {
        if (cnv_) ucnv_close(cnv_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    UConverter* get() const { return cnv_; }
    explicit operator bool() const { return cnv_ != nullptr; }

private:
    UConverter* cnv_ = nullptr;
};

// Every byte sequence the source encoding cannot read becomes one U+FFFD,
// counted in the size_t the context points to when there is one.
void toUnicodeReplace(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* err) {
    if (reason > UCNV_IRREGULAR) return;
    if (context) ++*static_cast<size_t*>(const_cast<void*>(context));
    *err = U_ZERO_ERROR;
    static const UChar kReplacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Reads bytes with an ICU converter; false when the converter is missing.
// errors, when given, counts the sequences that became U+FFFD.
bool decodeWith(const char* icuName, std::string_view bytes, icu::UnicodeString& out, size_t* errors = nullptr) {
    Converter cnv(icuName);
    if (!cnv) return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), toUnicodeReplace, errors, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return false;
    out = icu::UnicodeString(bytes.data(), static_cast<int32_t>(bytes.size()), cnv.get(), err);
    return U_SUCCESS(err);
}

// UTF-16 code units in the given byte order; an unpaired surrogate and a
// last odd byte each become U+FFFD (counted in errors when given).
icu::UnicodeString decodeUtf16(std::string_view b, bool bigEndian, size_t* errors = nullptr) {
    size_t ignored = 0;
    size_t& bad = errors ? *errors : ignored;
    icu::UnicodeString out;
    auto unit = [&](size_t i) {
        auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        return static_cast<UChar>(hi << 8 | lo);
    };
    size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        UChar u = unit(i);
        if (U16_IS_LEAD(u) && i + 3 < b.size() && U16_IS_TRAIL(unit(i + 2))) {
            out.append(u).append(unit(i + 2));
            i += 2;
        } else if (U16_IS_SURROGATE(u)) {
            out.append(static_cast<UChar>(0xFFFD));
            ++bad;
        } else {
            out.append(u);
        }
    }
    if (i < b.size()) {
        out.append(static_cast<UChar>(0xFFFD));
        ++bad;
    }
    return out;
}

bool decode(std::string_view bytes, Enc from, icu::UnicodeString& out, size_t* errors = nullptr) {
    switch (from) {
    case Enc::UTF8:
        if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
        return decodeWith("UTF-8", bytes, out, errors);
    case Enc::UTF16:
    case Enc::UTF16LE: {
        // A byte-order mark decides; without one the name does.
        bool big = from == Enc::UTF16;
        if (startsWith(bytes, "\xFF\xFE")) {
            big = false;
            bytes.remove_prefix(2);
        } else if (startsWith(bytes, "\xFE\xFF")) {
            big = true;
            bytes.remove_prefix(2);
        }
        out = decodeUtf16(bytes, big, errors);
        return true;
    }
    case Enc::ShiftJIS: return decodeWith(kIcuShiftJIS, bytes, out, errors);
    case Enc::EUC: return decodeWith(kIcuEUC, bytes, out, errors);
    case Enc::JIS: return decodeWith(kIcuJIS, bytes, out, errors);
    }
    return false;
}

bool encodeWith(const char* icuName, const icu::UnicodeString& text, std::string& out) {
    Converter cnv(icuName);
    if (!cnv) return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(cnv.get(), "?", 1, &err);
    if (U_FAILURE(err)) return false;
    // Half-width katakana have no place in ISO-2022-JP: the fallback writes
    // their full-width forms.
    ucnv_setFallback(cnv.get(), true);
    int32_t need = text.extract(nullptr, 0, cnv.get(), err);
    if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return false;
    err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv.get());
    std::string buf(static_cast<size_t>(need) + 1, '\0');
    int32_t got = text.extract(buf.data(), static_cast<int32_t>(buf.size()), cnv.get(), err);
    if (U_FAILURE(err)) return false;
    buf.resize(static_cast<size_t>(got));
    out = std::move(buf);
    return true;
}

// ISO-2022-JP has no half-width katakana: each run of them becomes its
// full-width form, a voiced mark joining its letter (ﾃﾞ -> デ).
icu::UnicodeString fullWidthKatakana(const icu::UnicodeString& text) {
    auto halfWidth = [](UChar c) { return c >= 0xFF61 && c <= 0xFF9F; };
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
    if (U_FAILURE(err)) return text;
    icu::UnicodeString out;
    int32_t i = 0;
    while (i < text.length()) {
        if (!halfWidth(text.charAt(i))) {
            out.append(text.charAt(i++));
            continue;
        }
        int32_t start = i;
        while (i < text.length() && halfWidth(text.charAt(i))) ++i;
        icu::UnicodeString run = nfkc->normalize(text.tempSubStringBetween(start, i), err);
        if (U_FAILURE(err)) return text;
        out.append(run);
    }
    return out;
}

bool encode(const icu::UnicodeString& text, Enc to, std::string& out) {
    switch (to) {
    case Enc::UTF8:
        out.clear();
        text.toUTF8String(out);
        return true;
    case Enc::UTF16:
    case Enc::UTF16LE: {
        // Without a byte-order mark, in the name's byte order.
        const bool big = to == Enc::UTF16;
        out.clear();
        out.reserve(static_cast<size_t>(text.length()) * 2);
        for (int32_t i = 0; i < text.length(); ++i) {
            UChar u = text.charAt(i);
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            out.push_back(big ? high : low);
            out.push_back(big ? low : high);
        }
        return true;
    }
    case Enc::ShiftJIS: return encodeWith(kIcuShiftJIS, text, out);
    case Enc::EUC: return encodeWith(kIcuEUC, text, out);
    case Enc::JIS: return encodeWith(kIcuJIS, fullWidthKatakana(text), out);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The guesser.

// Frequent kanji of everyday Japanese text; a reading that yields them is
// more likely than one that yields rare ones.
const char* const kCommonKanji =
    "日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間対上部東者党地合市業内相方"
    "四定今回新場金員九入選立開手米力学問高代明実円関決子動京全目表戦経通外最言氏現理調体化田当八"
    "六約主題下首意法不来作性的要用制治度務強気小七成期公持野協取都和統以機平総加山思家話世受区領"
    "多県続進正安設保改数記院女初北午指権心界支第産結百派点教報済書府活原先共得解名交資予川向際査"
    "勝面委告軍文反元重近千考判認画海参売利組知案道信策集在件団別物側任引使求所次水半品昨論計死官"
    "増係感特情投示変打男基私各始島直両朝革価式確村提運終挙果西勢減台広容必応演電歳住争談能無再位"
    "置企真流格有疑口過局少放税検藤町常校料沢裁状工建語球営空職証土与急止送援供可役構木割聞身費付"
    "施切由説転食比難防補車優夫研収断井何南石足違消境神番規術護展態導鮮備宅害配副算視条幹独警宮究"
    "育席輸訪楽起万着乗店述残想線率病農州武声質念待試族象銀域助労例衛然早張映限親額監環験追審商葉"
    "義伝働形景落欧担好退準賞訴辺造英被株頭技低毎医復仕去姿味負閣韓渡失移差衆個門写評課末守若脳極"
    "種美岡影命含福蔵量望松非撃佐核観察整段横融型白深字答夜製票況音申様財港識注呼渉達良響阪帰針専"
    "推谷古候史天階程満敗管値歌買突兵接請器士光討路悪科攻崎督授催細効図週積丸他及湾録処省旧室憲太"
    "橋歩離岸客風紙激否周師摘材登系批郎母易健黒火戸速存花春飛殺央券赤号単盟座青破編捜竹除完降超責"
    "並療従右修捕隊危採織森競拡故館振給屋介読弁根色友苦就迎走販園具左異歴辞将秋因献厳馬愛幅休維富"
    "浜父遺彼般未塁貿講邦舞林装諸夏素亡劇河遣航抗冷模雄適婦鉄寄益込顔緊類児余禁印逆王返標換久短油"
    "妻暴輪占宣背昭廃植熱宿薬伊江清習険頼僚覚吉盛船倍均億途圧芸許皇臨踏駅署抜壊債便伸留罪停興爆陸"
    "玉源儀波創障継筋狙帯延羽努固闘精則葬乱避普散司康測豊洋静善逮婚厚喜齢囲卒迫略承浮惑崩順紀聴脱"
    "旅絶級幸岩練押軽倒看欲犯炭汚香損遊罰腹抑浅乳曜祝誕夕昼晴曇雨雪飯飲歯払掃洗濯姉兄弟妹祖娘息孫"
    "頁冊枚鍵暑寒暖涼漢角丸朝昼晩毎週末午前後期限締切予約連絡確認資料打合病院銀行振込給料旅行出張"
    "帰省掃除料理映画読書散歩運動勉強試験宿題授業学校会社仕事家族友達子供誕生記念結婚引越明朝体示"
    "設保存開閉削除編集検索置換選択文字頁件冊名黄緑紫茶灰桃雲星空海山川池島森林草花木竹鳥犬猫魚牛"
    "馬羊虫貝";

const std::set<UChar32>& commonKanji() {
    static const std::set<UChar32> set = [] {
        std::set<UChar32> s;
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(kCommonKanji);
        for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) s.insert(u.char32At(i));
        return s;
    }();
    return set;
}

enum class JisLevel { One, Two, Other };

// The JIS X 0208 level of a kanji, found through its EUC-JP bytes.
class JisLevels {
public:
    JisLevels() : cnv_(kIcuEUC) {
        UErrorCode err = U_ZERO_ERROR;
        if (cnv_) ucnv_setFromUCallBack(cnv_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    }
    JisLevel of(UChar32 c) {
        if (!cnv_) return JisLevel::Other;
        UChar src[2];
        int32_t n = 0;
        UBool bad = false;
        U16_APPEND(src, n, 2, c, bad);
        if (bad) return JisLevel::Other;
        char out[8];
        UErrorCode err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(cnv_.get());
        int32_t len = ucnv_fromUChars(cnv_.get(), out, sizeof out, src, n, &err);
        if (U_FAILURE(err) || len != 2) return JisLevel::Other;
        auto lead = static_cast<unsigned char>(out[0]);
        if (lead >= 0xB0 && lead <= 0xCF) return JisLevel::One;
        if (lead >= 0xD0 && lead <= 0xF4) return JisLevel::Two;
        return JisLevel::Other;
    }

private:
    Converter cnv_;
};

bool isAsciiLetter(UChar32 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Half-width katakana follow the spelling rules of katakana words: small
// vowels and small ya, yu, yo only after the letters that take them, the long
// vowel mark and the small tsu inside a word, the voiced marks only after
// letters that can be voiced, no word starting with ﾝ or with ｦ (a
// particle). Byte strings of other encodings read as half-width katakana
// break these rules often; a mark or small letter in its place counts a
// little more than a plain letter.
bool isHalfWidthKana(UChar32 c) { return c >= 0xFF66 && c <= 0xFF9F; }
bool isHalfWidthLetter(UChar32 c) { return c >= 0xFF71 && c <= 0xFF9D; }

int halfWidthScore(UChar32 c, UChar32 prev, UChar32 next) {
    auto in = [](UChar32 x, std::initializer_list<UChar32> set) {
        return std::find(set.begin(), set.end(), x) != set.end();
    };
    switch (c) {
    case 0xFF66: return isHalfWidthKana(prev) ? 1 : -2;  // ｦ
    case 0xFF67: case 0xFF68: case 0xFF69: case 0xFF6A: case 0xFF6B:  // ｧｨｩｪｫ
        return in(prev, {0xFF72, 0xFF73, 0xFF78, 0xFF7C, 0xFF81, 0xFF82, 0xFF83, 0xFF84, 0xFF86,
                         0xFF8B, 0xFF8C, 0xFF90, 0xFF98, 0xFF9E, 0xFF9F})
                   ? 4
                   : -3;
    case 0xFF6C: case 0xFF6D: case 0xFF6E:  // ｬｭｮ
        return in(prev, {0xFF77, 0xFF7C, 0xFF81, 0xFF83, 0xFF86, 0xFF8B, 0xFF8C, 0xFF90, 0xFF98, 0xFF9E, 0xFF9F})
                   ? 4
                   : -3;
    case 0xFF6F:  // ｯ
        return isHalfWidthKana(prev) && isHalfWidthLetter(next) ? 4 : -2;
    case 0xFF70:  // ｰ
        return isHalfWidthKana(prev) ? 4 : -3;
    case 0xFF9D:  // ﾝ
        return isHalfWidthKana(prev) ? 3 : -2;
    case 0xFF9E:  // ﾞ
        return prev == 0xFF73 || (prev >= 0xFF76 && prev <= 0xFF84) || (prev >= 0xFF8A && prev <= 0xFF8E) ? 4 : -4;
    case 0xFF9F:  // ﾟ
        return prev >= 0xFF8A && prev <= 0xFF8E ? 4 : -4;
    default: return 3;
    }
}

// How plausible a kanji is in Japanese by ICU's locale data and JIS X
// 0208 (below): 3 for one of Japanese's letters, 1 for one that only the
// second level of JIS X 0208 or code page 932's extensions add, 0 for none.
int japaneseKanjiScore(UChar32 c);

// How plausible one character of a reading is in Japanese text. ASCII counts
// 0 in every reading; characters that only junk readings produce count
// below 0.
int charScore(UChar32 c, UChar32 prev, UChar32 next, JisLevels& jis) {
    if (c < 0x80) {
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return -6;
        return 0;
    }
    if (c <= 0x9F) return -6;                       // C1 controls
    if (c <= 0xBF) return 1;                        // Latin-1 signs
    if (c <= 0x24F) return isAsciiLetter(prev) || isAsciiLetter(next) ? 6 : 2;  // Latin letters
    if (c >= 0x370 && c <= 0x4FF) return 2;         // Greek, Cyrillic
    if ((c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x2033) || c == 0x203B) return 5;
    if (c >= 0x2000 && c <= 0x206F) return 1;
    if (c >= 0x2100 && c <= 0x2BFF) return 3;       // arrows, maths, boxes, shapes
    if (c >= 0x3000 && c <= 0x303F) return 8;       // ideographic punctuation
    if (c >= 0x3041 && c <= 0x309F) return 10;      // hiragana
    if (c == 0x30FB) return 8;                      // katakana middle dot
    if (c >= 0x30A0 && c <= 0x30FF) return 9;       // katakana
    if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF)) {
        if (commonKanji().count(c)) return 9;
        if (const int score = japaneseKanjiScore(c)) return score;
        switch (jis.of(c)) {
        case JisLevel::One: return 3;
        case JisLevel::Two: return 1;
        case JisLevel::Other: return -1;
        }
    }
    if (c >= 0xE000 && c <= 0xF8FF) return -4;      // private use
    if (c >= 0xFF01 && c <= 0xFF5E) return 6;       // full-width ASCII
    if (c >= 0xFF61 && c <= 0xFF65) return 1;       // half-width punctuation
    if (c >= 0xFF66 && c <= 0xFF9F) return halfWidthScore(c, prev, next);
    if (c >= 0xFFE0 && c <= 0xFFE6) return 4;
    if (c >= 0x10000) return 4;                     // beyond the BMP: emoji and the like
    if (c == 0xFEFF || c >= 0xFFFD) return -6;
    return 0;
}

// ---------------------------------------------------------------------------
// Letters that languages write: the exemplar characters of every locale ICU
// carries (main and auxiliary sets, either case), read from ICU's locale data
// when the program is built (tools/make-letter-table).

#include "foundation/writtenletters.inc"

using namespace Letters;

class WrittenLetters {
public:
    static const WrittenLetters& get() {
        static const WrittenLetters letters;
        return letters;
    }
    // 0 for a character no language writes as a letter; otherwise the
    // languages that write it (index() into languages()), its run class and
    // whether it is a vowel of an alphabet.
    uint32_t of(UChar32 c) const { return trie_ ? UCPTRIE_FAST_GET(trie_, UCPTRIE_32, c) : 0; }
    static uint32_t runClass(uint32_t value) { return runClassOf(value); }
    bool japanese(uint32_t value) const {
        return kJapaneseLetters >= 0 && value != 0 &&
               (languages(value)[kJapaneseLetters / 64] >> (kJapaneseLetters % 64) & 1) != 0;
    }
    static bool vowel(uint32_t value) { return vowelOf(value); }
    static bool secondLevelKanji(uint32_t value) { return secondLevelKanjiOf(value); }
    const uint64_t* languages(uint32_t value) const { return &kLetterSets[size_t(languagesOf(value)) * words()]; }
    static constexpr size_t words() { return kLetterSetWords; }

    WrittenLetters(const WrittenLetters&) = delete;
    WrittenLetters& operator=(const WrittenLetters&) = delete;

private:
    WrittenLetters() {
        UErrorCode err = U_ZERO_ERROR;
        trie_ = ucptrie_openFromBinary(UCPTRIE_TYPE_FAST, UCPTRIE_VALUE_BITS_32, kLetterTrie, sizeof kLetterTrie,
                                       nullptr, &err);
        if (U_FAILURE(err) && trie_) {
            ucptrie_close(trie_);
            trie_ = nullptr;
        }
    }
    ~WrittenLetters() {
        if (trie_) ucptrie_close(trie_);
    }
    UCPTrie* trie_ = nullptr;
};

int japaneseKanjiScore(UChar32 c) {
    const WrittenLetters& table = WrittenLetters::get();
    const uint32_t value = table.of(c);
    if (!table.japanese(value)) return 0;
    return WrittenLetters::secondLevelKanji(value) ? 1 : 3;
}

// Whether a reading is text someone writes.
enum class Written {
    Text,     // signs, and words each of letters that one language writes
    Foreign,  // such words, but its only letters beyond ASCII are one letter
              // of an alphabet standing alone ("è" is also how the half-width
              // "ﾃｨ" reads), or it holds words of other scripts than Latin,
              // Greek, Cyrillic and Japanese
    No,       // anything else: letters no language writes, controls, ...
};

// The signs of the Japanese code tables: what JIS X 0208 holds beside its
// kana, kanji and alphabets (its punctuation, marks, symbols, full-width
// digits and letters, box drawing) and what code page 932 adds in row 13
// (circled numbers, Roman numerals, unit signs "㍉" "㌔", "㈱"), where no
// language writes them as letters. Japanese writes each of them anywhere:
// beside kanji, beside ASCII, standing alone ("3㌔", "ＰＣ", "仝", "〇",
// "¨").
bool japaneseSign(UChar32 c) {
    static const std::set<UChar32> signs = [] {
        std::set<UChar32> s;
        const WrittenLetters& table = WrittenLetters::get();
        for (const int row : {1, 2, 3, 8, 13}) {
            for (int cell = 1; cell <= 94; ++cell) {
                const char bytes[] = {char(0xA0 + row), char(0xA0 + cell)};
                icu::UnicodeString u;
                size_t errors = 0;
                if (!decodeWith(kIcuEUC, std::string_view(bytes, 2), u, &errors) || errors != 0 || u.countChar32() != 1)
                    continue;
                const UChar32 c = u.char32At(0);
                const bool fullWidthLetter = (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
                if (c >= 0x80 && (table.of(c) == 0 || fullWidthLetter)) s.insert(c);
            }
        }
        return s;
    }();
    return signs.count(c) != 0;
}

// Whether a letter is one of kana, of either width, or a mark of kana (the
// long vowel mark, the voiced marks).
bool isKana(UChar32 c) { return (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) || (c >= 0xFF66 && c <= 0xFF9F); }

bool isBlank(UChar32 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x3000; }

// Whether Japanese letters [b, e) are kanji only, two or more of them, among
// which ICU's dictionary finds no word ("縞弉", "捨借室社": half-width
// katakana of one Japanese encoding read in the other).
bool kanjiWithoutWord(const std::vector<UChar32>& chars, size_t b, size_t e) {
    if (e - b < 2) return false;
    icu::UnicodeString letters;
    for (size_t k = b; k < e; ++k) {
        if (isKana(chars[k])) return false;
        letters.append(chars[k]);
    }
    return JapaneseWords::breakLetters(letters).wordLetters == 0;
}

// A reading is text someone writes where every character is a sign
// (punctuation, symbols, digits, spaces, a letter of no script such as "µ";
// not a modifier symbol or spacing accent, "˻", "¸") or stands in a word
// whose letters one language writes. A word may mix kanji, hiragana and
// katakana of either width as Japanese does (half-width katakana following
// their spelling rules), and ASCII letters or one Greek letter may stand
// against such a word ("CD返却", "Tシャツ", "ATMｼﾊﾗｲ", "β版"); Latin, Greek
// and Cyrillic letters may meet in a formula ("Δt") beside ASCII ones. Words of
// those alphabets beyond ASCII, and a letter of them standing alone, hold a
// vowel among them unless the text's other such words do ("нн" is how the
// half-width "ﾐｽﾐｽ" reads as UTF-8; a Greek letter standing alone needs none),
// and a word of Latin letters holds an ASCII one ("ĮĹ" is the EUC-JP "町長").
// Kanji with no word of the dictionary among them, in two or more words or
// three or more together, and no other Japanese word beside them, are no
// text ("屡識偲軸 捨借室社" is how a statement of half-width katakana in
// EUC-JP reads as Shift JIS); two kanji standing alone may be a name.
// Letters are looked up in the table above; a word with marks is judged in
// its composed form.
Written judgeWritten(const std::vector<UChar32>& text) {
    const WrittenLetters& table = WrittenLetters::get();
    const size_t n = text.size(), words = table.words();
    bool vowel = false, vowelless = false, longWord = false, lone = false, foreign = false;
    bool loneConsonant = false, asciiWord = false;
    // Words of two or more kanji with no word of the dictionary among them,
    // and the other Japanese words but a kanji standing alone.
    size_t kanjiWithoutWords = 0, longestWithoutWord = 0, japaneseWords = 0;
    // The reading's Japanese letters, words joined, and whether any is kana.
    icu::UnicodeString kanji;
    bool kana = false;
    std::vector<UChar32> composed;
    // The run classes of letters that signs of a script's own need beside
    // them.
    std::vector<uint32_t> signScripts;
    auto isMark = [](UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0; };
    auto japaneseClass = [](uint32_t cls) { return cls == kJapanese || cls == kHalfWidthKana; };
    // Whether a word's letters [b, e) are ASCII ones, or one Greek letter
    // (a sign of science and versions), against a Japanese word: one run of
    // each, the Japanese one holding kana, or a word of the dictionary, or
    // one kanji ("CD返却", "Tシャツ", "ATMｼﾊﾗｲ", "JR線", "Excel表", "β版",
    // "αテスト", "Ω単位"); not kanji that make no word ("ATM縞弉", the Shift
    // JIS "ATMｼﾊﾗｲ" read as EUC-JP), nor a Greek letter against half-width
    // katakana.
    auto lettersAgainstJapanese = [&](const std::vector<UChar32>& chars, size_t b, size_t e) {
        size_t ascii = 0, capitals = 0, greek = 0, japanese = 0, kana = 0, halfWidth = 0, runs = 0, start = e;
        bool lettersSide = false;
        for (size_t k = b; k < e; ++k) {
            const UChar32 c = chars[k];
            const uint32_t cls = WrittenLetters::runClass(table.of(c));
            const bool isGreek = c >= 0x80 && cls == kGreek;
            if (k == b || (c < 0x80 || isGreek) != lettersSide) ++runs;
            lettersSide = c < 0x80 || isGreek;
            if (c < 0x80) {
                ++ascii;
                capitals += c <= 'Z';
                continue;
            }
            if (isGreek) {
                ++greek;
                continue;
            }
            if (!japaneseClass(cls) && cls != kJoins) return false;
            start = std::min(start, k);
            ++japanese;
            kana += isKana(c);
            halfWidth += cls == kHalfWidthKana;
        }
        if (runs != 2) return false;
        if (greek > 0 && (greek > 1 || ascii > 0 || halfWidth > 0)) return false;
        // Statements print capitals beside half-width katakana; lower-case
        // letters glued to them are how words of UTF-8 with an accented
        // letter read as Shift JIS ("Cafﾃｩ" is "Café").
        if (halfWidth > 0 && capitals < ascii) return false;
        if (kana > 0) return true;
        if (japanese == 1) return greek > 0 || capitals == ascii;
        return !kanjiWithoutWord(chars, start, start + japanese);
    };
    // One word's letters [b, e) of `chars`; false when no writer writes it.
    auto word = [&](const std::vector<UChar32>& chars, size_t b, size_t e) {
        uint64_t langs[16];
        size_t letters = 0, runs = 0, runLetters = 0;
        uint32_t cls = kJoins, firstClass = kJoins;
        bool asciiRun = false, mixedAlphabets = true, runAscii = false, runBeyond = false;
        bool wordBeyond = false, wordVowel = false, restricted = false, japaneseLetters = false, halfWidth = false;
        auto endRun = [&]() {
            if (runLetters == 0) return true;
            if (restricted) {
                uint64_t any = 0;
                for (size_t w = 0; w < words; ++w) any |= langs[w];
                if (any == 0) return false;
            }
            if (cls == kLatin && runLetters > 1 && !runAscii) return false;
            asciiRun = asciiRun || !runBeyond;
            return true;
        };
        for (size_t k = b; k < e; ++k) {
            const UChar32 c = chars[k];
            const uint32_t v = table.of(c);
            uint32_t vc = WrittenLetters::runClass(v);
            if (v == 0) return false;  // a mark no language writes
            if (vc == kJoins) {
                if (runLetters == 0) return false;  // a mark or sign of kana after no letter
                vc = cls;
            }
            // Half-width katakana spell Japanese words as full-width ones do.
            halfWidth = halfWidth || vc == kHalfWidthKana;
            if (vc == kHalfWidthKana) vc = kJapanese;
            japaneseLetters = japaneseLetters || vc == kJapanese;
            if (vc != cls) {
                if (!endRun()) return false;
                ++runs;
                if (runs == 1) firstClass = vc;
                mixedAlphabets = mixedAlphabets && isAlphabet(vc);
                cls = vc;
                runLetters = 0;
                runAscii = runBeyond = restricted = false;
            }
            // A letter standing alone is spelt whatever it is ("ﾝ").
            const bool alone = e - b == 1 && (c == 0xFF66 || isHalfWidthLetter(c));
            if (WrittenLetters::runClass(v) == kHalfWidthKana && !alone &&
                halfWidthScore(c, k > b ? chars[k - 1] : 0, k + 1 < e ? chars[k + 1] : 0) <= 0)
                return false;
            ++runLetters;
            ++letters;
            wordVowel = wordVowel || WrittenLetters::vowel(v);
            if (c < 0x80) {
                runAscii = true;
                continue;  // the letters of every language written in Latin
            }
            runBeyond = wordBeyond = true;
            const uint64_t* l = table.languages(v);
            if (!restricted) {
                std::copy(l, l + words, langs);
                restricted = true;
            } else {
                for (size_t w = 0; w < words; ++w) langs[w] &= l[w];
            }
        }
        if (!endRun()) return false;
        // Half-width katakana beside kanji or kana stand two or more
        // together ("ﾀﾅｶ様"): one alone between kanji is how UTF-8 Japanese
        // reads as Shift JIS ("髮ｻ隧ｱ" is "電話").
        for (size_t k = b; halfWidth && k < e;) {
            if (WrittenLetters::runClass(table.of(chars[k])) != kHalfWidthKana) {
                ++k;
                continue;
            }
            const size_t from = k;
            while (k < e && WrittenLetters::runClass(table.of(chars[k])) == kHalfWidthKana) ++k;
            const auto fullWidth = [&](size_t at) { return WrittenLetters::runClass(table.of(chars[at])) == kJapanese; };
            if (k - from < 2 && ((from > b && fullWidth(from - 1)) || (k < e && fullWidth(k)))) return false;
        }
        // Runs of several alphabets meet beside an ASCII one ("Δt"); ASCII
        // letters or a Greek letter stand against a Japanese word.
        if (runs > 1 && !(mixedAlphabets && asciiRun) && !lettersAgainstJapanese(chars, b, e)) return false;
        if (wordBeyond && isAlphabet(firstClass) && runs == 1) {
            // Greek letters are signs of formulas, alone or side by side
            // ("λ", "α-βγ", "βγ"), vowel or none. A consonant of another
            // alphabet standing alone is no word ("Ź" of "¾Ź", the EUC-JP
            // "他店" read as UTF-8) unless it stands among words of ASCII
            // letters ("Split ž") or is the text's one letter beyond ASCII
            // ("3Т").
            if (firstClass != kGreek) (wordVowel ? vowel : letters > 1 ? vowelless : loneConsonant) = true;
            (letters < 2 ? lone : longWord) = true;
        } else if (!wordBeyond && firstClass == kLatin) {
            asciiWord = asciiWord || wordVowel;
        } else if (wordBeyond && runs > 1) {
            longWord = true;
        } else if (!isAlphabet(firstClass) && firstClass != kJoins) {
            longWord = true;
            foreign = foreign || firstClass >= kOtherScript;
        }
        // The word's Japanese letters, one run of them at most by now.
        size_t jb = b, je = b;
        for (size_t k = b; japaneseLetters && k < e; ++k) {
            if (chars[k] < 0x80 || WrittenLetters::runClass(table.of(chars[k])) == kGreek) continue;
            if (je == b) jb = k;
            je = k + 1;
        }
        if (je > jb && japaneseClass(WrittenLetters::runClass(table.of(chars[jb])))) {
            for (size_t k = jb; k < je; ++k) {
                kana = kana || isKana(chars[k]);
                kanji.append(chars[k]);
            }
            if (kanjiWithoutWord(chars, jb, je)) {
                ++kanjiWithoutWords;
                longestWithoutWord = std::max(longestWithoutWord, je - jb);
            } else if (je - jb > 1 || isKana(chars[jb])) {
                ++japaneseWords;
            }
        }
        return true;
    };
    if (table.words() > 16) return Written::No;
    // The characters beyond ASCII; one letter of an alphabet standing
    // among ASCII, as a letter standing alone, is a text of its own ("3Т").
    const size_t beyondAscii = size_t(std::count_if(text.begin(), text.end(), [](UChar32 c) { return c >= 0x80; }));
    for (size_t i = 0; i < n;) {
        const UChar32 c = text[i];
        if (c >= 0x80 && japaneseSign(c)) {
            ++i;
            continue;
        }
        const uint32_t value = table.of(c);
        if (value == 0 && c < 0x80) {
            // ASCII beside the letters: signs, spaces and line ends, or
            // control characters no text holds.
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return Written::No;
            ++i;
            continue;
        }
        if (value == 0 && !isMark(c)) {
            const uint32_t gc = U_GET_GC_MASK(c);
            const bool sign = (gc & (U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK)) != 0 ||
                              c == '\t' || c == '\n' || c == '\r' || c == '\f';
            // A letter of no script (the micro sign) is a sign too; a
            // modifier letter no language writes is not.
            const bool scriptless = (gc & U_GC_L_MASK) != 0 && (gc & U_GC_LM_MASK) == 0 && scriptClass(c) == kJoins;
            // Modifier symbols and the spacing accents of Latin-1 do not
            // stand alone in a text: "˻" and "¸" are how kanji of EUC-JP
            // ("忙", "存") read as UTF-8, "꜊" how a kanji's last byte and a
            // line end read as UTF-16.
            const bool spacingAccent = (gc & U_GC_SK_MASK) != 0;
            if (c == 0xFFFD || spacingAccent || !(sign || scriptless)) return Written::No;
            // A sign of a script's own (a radical of Yi, a Braille pattern,
            // a digit of Gurmukhi) stands beside letters of its script:
            // alone or among kanji it is how bytes of another encoding read
            // as UTF-16 ("꒷꒯꒢" is the EUC-JP "しくあ").
            UErrorCode scriptErr = U_ZERO_ERROR;
            const UScriptCode script = uscript_getScript(c, &scriptErr);
            const bool ownScript = U_SUCCESS(scriptErr) && script != USCRIPT_COMMON &&
                                   script != USCRIPT_INHERITED && script != USCRIPT_UNKNOWN;
            if (ownScript && std::find(signScripts.begin(), signScripts.end(), scriptClass(c)) == signScripts.end())
                signScripts.push_back(scriptClass(c));
            // Half-width punctuation goes with half-width katakana: against
            // a kanji or kana it is how UTF-8 Japanese reads as Shift JIS
            // ("繝｡繝｢" is "メモ"). A full stop, a comma or a closing
            // bracket follows what it ends, an opening bracket comes before
            // what it opens: "｡ｺ" and "ﾉ｢" are how the EUC-JP "〆" and "柊"
            // read as Shift JIS.
            if (c >= 0xFF61 && c <= 0xFF65) {
                const auto fullWidthJapanese = [&](size_t k) {
                    return k < n && WrittenLetters::runClass(table.of(text[k])) == kJapanese;
                };
                if ((i > 0 && fullWidthJapanese(i - 1)) || fullWidthJapanese(i + 1)) return Written::No;
                const auto blank = [&](size_t k) { return k >= n || isBlank(text[k]); };
                if (c == 0xFF62 ? blank(i + 1) : c != 0xFF65 && (i == 0 || blank(i - 1))) return Written::No;
            }
            ++i;
            continue;
        }
        size_t e = i;
        bool marks = false;
        for (; e < n; ++e) {
            if (text[e] >= 0x80 && japaneseSign(text[e])) break;
            const uint32_t v = table.of(text[e]);
            const bool mark = (v == 0 || WrittenLetters::runClass(v) == kJoins) && isMark(text[e]);
            if (v == 0 && !mark) break;
            marks = marks || mark;
        }
        bool ok;
        if (marks) {
            // Judged composed: "e" and a combining acute are "é".
            icu::UnicodeString u;
            for (size_t k = i; k < e; ++k) u.append(text[k]);
            UErrorCode err = U_ZERO_ERROR;
            const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(err);
            if (U_FAILURE(err)) return Written::No;
            u = nfc->normalize(u, err);
            composed.clear();
            for (int32_t k = 0; k < u.length(); k = u.moveIndex32(k, 1)) composed.push_back(u.char32At(k));
            ok = U_SUCCESS(err) && word(composed, 0, composed.size());
        } else {
            ok = word(text, i, e);
        }
        if (!ok) return Written::No;
        i = e;
    }
    if ((vowelless || (loneConsonant && !asciiWord && beyondAscii > 1)) && !vowel) return Written::No;
    for (const uint32_t script : signScripts) {
        const auto ofScript = [&](UChar32 c) {
            const uint32_t cls = WrittenLetters::runClass(table.of(c));
            return cls == script || (script == kJapanese && cls == kHalfWidthKana);
        };
        if (std::none_of(text.begin(), text.end(), ofScript)) return Written::No;
    }
    if (japaneseWords == 0 && (kanjiWithoutWords >= 2 || longestWithoutWord >= 3)) return Written::No;
    // Kanji alone, three or more, most of which make no word taken
    // together, whatever stands between them (spaces, digits, brackets,
    // signs), are no text either: "叱)車煮実酌湿式宍偲爵" is how the EUC-JP
    // "ｶ)ﾔﾏﾀﾞｼｮｳﾃﾝ" of a statement reads as Shift JIS.
    if (!kana && kanji.countChar32() >= 3) {
        const JapaneseWords::Broken broken = JapaneseWords::breakLetters(kanji);
        if (broken.looseKanji > broken.wordLetters) return Written::No;
    }
    // One letter of an alphabet beside ASCII signs and letters, the text's
    // only one beyond ASCII, is written so ("3Т", "No. Ж").
    const bool asciiBeside =
        std::any_of(text.begin(), text.end(), [](UChar32 c) { return c > ' ' && c < 0x7F; });
    if (lone && !longWord && beyondAscii == 1 && asciiBeside && !foreign) return Written::Text;
    return foreign || (lone && !longWord) ? Written::Foreign : Written::Text;
}

struct Reading {
    bool valid = false;
    size_t errors = 0;    // sequences the encoding does not define
    int maxSequence = 0;  // longest byte sequence of one character
    long score = 0;
    size_t chars = 0;
    Written written = Written::No;  // of a valid UTF-8 reading of one- and two-byte
                                    // characters, or of any reading when judged
    bool japanese = false;  // valid, and its characters beyond ASCII plausible Japanese ones
};

enum class Source { UTF8, ShiftJIS, EUC, UTF16BE };

const char* icuNameOf(Source s) {
    switch (s) {
    case Source::UTF8: return "UTF-8";
    case Source::ShiftJIS: return kIcuShiftJIS;
    case Source::EUC: return kIcuEUC;
    case Source::UTF16BE: return "UTF-16BE";
    }
    return "UTF-8";
}

// Reads the bytes strictly and scores the result. A reading with a sequence
// the encoding does not define, or with a C1 control character (what stray
// high bytes become in some tables), is not valid; such sequences are
// counted. A character cut off at the very end is left out and costs a
// little score, no error; when the bytes are only the start of a longer text
// (`cut`), the cut is ours and costs nothing.
Reading readStrictly(Source source, std::string_view bytes, JisLevels& jis, bool cut, bool judge = false) {
    Reading r;
    Converter cnv(icuNameOf(source));
    if (!cnv) return r;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return r;
    struct Char {
        UChar32 c;
        unsigned char first, second;  // the character's first two bytes
        int length;
    };
    std::vector<Char> chars;
    const char* s = bytes.data();
    const char* end = s + bytes.size();
    const auto* u8 = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t u8length = static_cast<int32_t>(bytes.size());
    while (s < end) {
        const char* before = s;
        err = U_ZERO_ERROR;
        UChar32 c;
        if (source == Source::UTF8) {
            // UTF-8 is read here directly: the same checks as the
            // converter's, without its cost per character.
            int32_t i = static_cast<int32_t>(s - bytes.data());
            const int32_t start = i;
            U8_NEXT(u8, i, u8length, c);
            s = bytes.data() + i;
            if (c < 0) {
                err = U_ILLEGAL_CHAR_FOUND;
                // A valid start of a sequence that the end cuts off.
                if (i == u8length && U8_COUNT_TRAIL_BYTES(u8[start]) > u8length - start - 1) err = U_TRUNCATED_CHAR_FOUND;
            }
        } else {
            c = ucnv_getNextUChar(cnv.get(), &s, end, &err);
        }
        if (err == U_TRUNCATED_CHAR_FOUND) {
            // Text cut off inside its last character: still this encoding,
            // but less likely than a reading that holds together.
            if (!cut) r.score -= 5;
            break;
        }
        if (U_FAILURE(err) || (c >= 0x80 && c <= 0x9F)) {
            ++r.errors;
            ucnv_resetToUnicode(cnv.get());
            if (s <= before) s = before + 1;
            continue;
        }
        int length = static_cast<int>(s - before);
        r.maxSequence = std::max(r.maxSequence, length);
        chars.push_back({c, static_cast<unsigned char>(before[0]),
                         static_cast<unsigned char>(length > 1 ? before[1] : 0), length});
    }
    r.valid = r.errors == 0;
    r.chars = chars.size();
    bool japanese = true, beyondAscii = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        const Char& ch = chars[i];
        UChar32 prev = i > 0 ? chars[i - 1].c : 0;
        UChar32 next = i + 1 < chars.size() ? chars[i + 1].c : 0;
        int score = charScore(ch.c, prev, next, jis);
        // The pairs 8E A1..DF are half-width katakana in EUC-JP and kanji in
        // Shift-JIS. A run of them is far more often the former; a single one
        // stays a kanji.
        auto eucKanaPair = [&](size_t k) {
            return k < chars.size() && chars[k].length == 2 && chars[k].first == 0x8E &&
                   chars[k].second >= 0xA1 && chars[k].second <= 0xDF;
        };
        if (source == Source::ShiftJIS && eucKanaPair(i) && ((i > 0 && eucKanaPair(i - 1)) || eucKanaPair(i + 1)))
            score = std::min(score, 0);
        if (source == Source::EUC && isHalfWidthKana(ch.c) && score > 0 &&
            (isHalfWidthKana(prev) || isHalfWidthKana(next)))
            score += 2;
        r.score += score;
        japanese = japanese && (ch.c < 0x80 || (ch.c >= 0x2010 && score >= 3));
        beyondAscii = beyondAscii || ch.c >= 0x80;
    }
    r.japanese = r.valid && japanese && beyondAscii;
    if (r.valid && (judge || (source == Source::UTF8 && r.maxSequence <= 2))) {
        std::vector<UChar32> text;
        text.reserve(chars.size());
        for (const Char& ch : chars) text.push_back(ch.c);
        r.written = judgeWritten(text);
    }
    return r;
}

bool hasJisEscape(std::string_view b) {
    static const char* const seqs[] = {"\x1B$B", "\x1B$@", "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$(D"};
    for (const char* s : seqs)
        if (b.find(s) != std::string_view::npos) return true;
    return false;
}

bool validUtf16(std::string_view b, bool bigEndian) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        unsigned u = hi << 8 | lo;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= b.size()) return false;
            auto hi2 = static_cast<unsigned char>(b[bigEndian ? i + 2 : i + 3]);
            if (hi2 < 0xDC || hi2 > 0xDF) return false;
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Text with zero bytes: UTF-16 whose zero high bytes show its byte order.
std::string utf16ByZeroBytes(std::string_view b) {
    if (b.size() % 2 != 0) return {};
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i] == 0) ++(i % 2 == 0 ? even : odd);
    if (even >= odd && validUtf16(b, true)) return "UTF-16";
    if (odd > even && validUtf16(b, false)) return "UTF-16LE";
    return {};
}

// The readings look at this many bytes at most: enough to tell the
// encodings apart, and the guess of a large text costs no more than that of
// a small one.
constexpr size_t kGuessWindow = 65536;

// The part of a text the readings look at. A long text whose first non-ASCII
// byte lies beyond the window's length is looked at from that byte on (from
// the even offset before it, so that UTF-16 keeps its byte pairs): its ASCII
// start reads the same in every encoding and would tell nothing. Everything
// before the first non-ASCII byte is a whole one-byte character in each
// encoding read here, so the window starts on a character.
std::string_view guessWindow(std::string_view b) {
    if (b.size() <= kGuessWindow) return b;
    const auto high = std::find_if(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    size_t start = static_cast<size_t>(high - b.begin());
    start = start < kGuessWindow ? 0 : start & ~size_t{1};
    return b.substr(start, kGuessWindow);
}

// Whether the window ends before the text it was taken from.
bool windowCut(std::string_view window, std::string_view whole) {
    return window.data() + window.size() < whole.data() + whole.size();
}

// The ICU detector's first confident answer among the Japanese encodings
// and UTF-8.
std::string icuDetector(std::string_view b) {
    UErrorCode err = U_ZERO_ERROR;
    UCharsetDetector* det = ucsdet_open(&err);
    if (U_FAILURE(err) || !det) return {};
    std::string result;
    ucsdet_setText(det, b.data(), static_cast<int32_t>(std::min<size_t>(b.size(), kGuessWindow)), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = U_SUCCESS(err) ? ucsdet_detectAll(det, &count, &err) : nullptr;
    for (int32_t i = 0; matches && U_SUCCESS(err) && i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        std::string name = ucsdet_getName(matches[i], &e);
        int32_t confidence = ucsdet_getConfidence(matches[i], &e);
        if (U_FAILURE(e) || confidence < 10) break;
        if (name == "Shift_JIS" || name == "EUC-JP" || name == "ISO-2022-JP" || name == "UTF-8") {
            result = name;
            break;
        }
    }
    ucsdet_close(det);
    return result;
}

// ASCII control characters that plain text does not hold (tab, line ends,
// form feed and escape aside); in UTF-16 without a mark they come from the
// low bytes of kanji.
bool hasStrayControl(std::string_view b) {
    for (char ch : b) {
        auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string GuessJapaneseEncoding(std::string_view b) {
    if (b.empty()) return {};
    if (startsWith(b, "\xEF\xBB\xBF")) return "UTF-8";
    if (startsWith(b, "\xFE\xFF") || startsWith(b, "\xFF\xFE")) return "UTF-16";

    bool ascii = true, zero = false;
    for (char ch : b) {
        if (static_cast<unsigned char>(ch) >= 0x80) ascii = false;
        if (ch == 0) zero = true;
    }
    if (ascii && hasJisEscape(b)) return "ISO-2022-JP";
    if (zero) {
        std::string u = utf16ByZeroBytes(b);
        if (!u.empty()) return u;
    }
    if (ascii && !hasStrayControl(b)) return "UTF-8";

    // The byte checks above are cheap and see the whole text; the readings
    // see a window of it.
    const std::string_view whole = b;
    b = guessWindow(whole);
    const bool cut = windowCut(b, whole);
    JisLevels jis;
    Reading utf8 = readStrictly(Source::UTF8, b, jis, cut);
    // Multi-byte UTF-8 beyond two-byte sequences does not happen by chance.
    if (utf8.valid && utf8.maxSequence >= 3) return "UTF-8";
    // Two-byte UTF-8 reads as half-width katakana in Shift-JIS and as kanji
    // in EUC-JP, which score above the letters and signs it writes ("25°C"
    // is "25ﾂｰC" in Shift-JIS). Words of Latin, Greek or Cyrillic letters
    // that languages write are read as written.
    if (utf8.written == Written::Text) return "UTF-8";

    Reading sjis = readStrictly(Source::ShiftJIS, b, jis, cut);
    Reading euc = readStrictly(Source::EUC, b, jis, cut);
    // On equal scores the earlier one wins: UTF-8, then Shift-JIS (the
    // notebook application's own encoding), then EUC-JP.
    const std::pair<const Reading*, const char*> readings[] = {
        {&utf8, "UTF-8"}, {&sjis, "Shift_JIS"}, {&euc, "EUC-JP"}};
    const Reading* best = nullptr;
    std::string bestName;
    for (const auto& [r, name] : readings) {
        if (r->valid && (!best || r->score > best->score)) {
            best = r;
            bestName = name;
        }
    }
    // UTF-16 without a mark (and so without ASCII) must look like Japanese
    // text throughout, and clearly more so than any other reading: two bytes
    // of Shift-JIS are often one plausible kanji in UTF-16 as well. Where no
    // other reading holds, it is enough that it is not junk.
    if (whole.size() % 2 == 0) {
        Reading utf16 = readStrictly(Source::UTF16BE, b, jis, cut);
        long chars = static_cast<long>(utf16.chars);
        if (utf16.valid && chars > 0 &&
            (best ? utf16.score >= 5 * chars && utf16.score > best->score + 6 * chars : utf16.score >= chars))
            return "UTF-16";
    }
    if (best) return bestName;

    // Damaged text: a reading with few bad sequences, each costing the score
    // of a couple of characters.
    long bestTolerant = 0;
    for (const auto& [r, name] : readings) {
        if (r->errors * 20 > r->chars + 20) continue;
        long score = r->score - 20 * static_cast<long>(r->errors);
        if (bestName.empty() || score > bestTolerant) {
            bestTolerant = score;
            bestName = name;
        }
    }
    if (!bestName.empty()) return bestName;
    return icuDetector(b);
}

std::string gInternetName(const std::string& name) { return internetName(lookup(name)); }

std::string gEncTextEtc(const std::string& text, const std::string& from, const std::string& to) {
    Enc src = lookup(from);
    Enc dst = lookup(to);
    if (std::string(internetName(src)) == internetName(dst)) return text;
    icu::UnicodeString u;
    if (!decode(text, src, u)) return text;
    std::string out;
    if (!encode(u, dst, out)) return text;
    return out;
}

std::string gEncText(const std::string& text, const std::string& from, const std::string& to) {
    std::string source = platform::EqualsCI(from, "Auto") ? gEncTextGetEnc(text) : from;
    return gEncTextEtc(text, source, to);
}

std::string gEncTextGetEnc(const std::string& text) {
    std::string guess = GuessJapaneseEncoding(text);
    if (guess == "Shift_JIS") return "Shift-JIS";
    if (guess == "UTF-16" || guess == "UNICODE-2-0") return "UTF-16";
    if (guess == "UTF-8") return "UTF-8";
    return "デフォルト";
}

std::string gEncUTF8alt(const std::string& text, const std::string& fallback) {
    std::string guess = GuessJapaneseEncoding(text);
    if (guess.empty()) guess = fallback;
    if (guess == "Shift_JIS") return gEncText(text, "Shift-JIS", "UTF-8");
    if (guess == "UTF-16" || guess == "UNICODE-2-0") return gEncText(text, "UTF-16", "UTF-8");
    if (guess == "UTF-16LE") {
        std::string out;
        decodeUtf16(text, false).toUTF8String(out);
        return out;
    }
    return text;
}

std::string gEncDefUTF8(const std::string& text) { return text; }

bool ReadsCleanly(std::string_view bytes, const std::string& name) {
    icu::UnicodeString ignored;
    size_t errors = 0;
    return decode(bytes, lookup(name), ignored, &errors) && errors == 0;
}

std::string NameOfGuess(const std::string& guess) {
    static const std::pair<const char*, const char*> names[] = {
        {"UTF-8", "UTF-8"},  {"UTF-16", "UTF-16"}, {"UTF-16LE", "UTF-16LE"},
        {"Shift_JIS", "Shift-JIS"}, {"EUC-JP", "EUC"}, {"ISO-2022-JP", "JIS"},
    };
    for (const auto& [internet, program] : names)
        if (guess == internet) return program;
    return {};
}

namespace {

// One way of reading a text's window, as the question weighs it.
struct Weighed {
    std::string name;          // TextEnco's name
    icu::UnicodeString text;   // the window read so
    bool clean = false;        // no sequence the encoding does not define
    Written written = Written::No;
    bool guessed = false;      // the guess names it
    long cost = 0;             // how implausible its letters are (Plausibility)
    bool word = false;         // its Japanese letters make a word (Plausibility)
    bool allWords = false;     // and every run of them does (Plausibility)
    long asciiCost = 0;        // what its ASCII characters cost against UTF-16 (Plausibility)
    bool utf16 = false;        // read as UTF-16 without a byte-order mark
    bool oneCharacter = false; // so, and two bytes: one character, too little to tell
    bool control = false;      // holds a control character (tab, line ends and form feed aside)
    size_t beyondAscii = 0;    // its characters beyond ASCII
    bool otherScript = false;  // a letter of a script but Latin, Greek, Cyrillic and Japanese
    bool onePerLine = false;   // one of them at most on each line
    long score = 0;            // the guess's Japanese score, for the readings it scores
};

// What a character beyond ASCII costs a reading where it is no Japanese
// letter (a letter of an alphabet, a sign), and what a kanji in no word
// costs beside its own cost; on the scale of ICU's dictionary, where a
// common kanji standing alone costs about 60, a rare one 100 and a two-kanji
// word about 90.
constexpr long kLetterCost = 40;
constexpr long kSignCost = 40;
constexpr long kLooseKanjiCost = 50;

// How plausible a reading's letters are, as a cost. Its runs of Japanese
// letters (kanji, kana of either width) are broken into words as ICU's
// Japanese word breaking does it (JapaneseWords), and a kanji in no word of
// two or more letters among other letters, or standing by itself beside
// other things ("促" of "促1000", "¥1000" of UTF-8 read as EUC-JP), costs
// more; every other character beyond ASCII costs a fixed amount. ASCII reads
// alike in every encoding weighed and costs nothing. Readings of the same
// bytes compare by their costs.
struct Plausibility {
    long cost = 0;
    // Some run of Japanese letters makes a word: one of the dictionary of
    // two or more letters, a run of three or more katakana, or a run
    // standing alone in the reading ("了"); kana glued to ASCII letters make
    // one of three or more letters ("ATMｼﾊﾗｲ"; not "ﾃｲ" of "Niccolﾃｲ",
    // "Niccolò" of UTF-8 read as Shift JIS).
    bool word = false;
    // Every run of Japanese letters makes a word so, and no kanji stands in
    // none: what a reading of another encoding's bytes seldom is.
    bool allWords = false;
    // What its ASCII characters cost weighed against a reading in UTF-16,
    // where two bytes are one character whatever they are: two of them
    // what one other letter or sign does.
    long asciiCost = 0;
};

Plausibility plausibility(const std::vector<UChar32>& chars) {
    const WrittenLetters& table = WrittenLetters::get();
    auto japanese = [&](UChar32 c) {
        const uint32_t cls = WrittenLetters::runClass(table.of(c));
        return cls == kJapanese || cls == kHalfWidthKana;
    };
    Plausibility p;
    bool runs = false, everyRunWord = true;
    const size_t n = chars.size();
    for (size_t i = 0; i < n;) {
        const UChar32 c = chars[i];
        if (c < 0x80) {
            p.asciiCost += kSignCost / 2;
            ++i;
            continue;
        }
        if (!japanese(c)) {
            p.cost += table.of(c) != 0 ? kLetterCost : kSignCost;
            ++i;
            continue;
        }
        const size_t start = i;
        icu::UnicodeString run;
        bool kanaOnly = true;
        for (; i < n && chars[i] >= 0x80 && japanese(chars[i]); ++i) {
            run.append(chars[i]);
            kanaOnly = kanaOnly && isKana(chars[i]);
        }
        const JapaneseWords::Broken broken = JapaneseWords::breakLetters(run);
        const bool alone = std::all_of(chars.begin(), chars.begin() + long(start), isBlank) &&
                           std::all_of(chars.begin() + long(i), chars.end(), isBlank);
        // A letter that stands against Japanese words: ASCII, or Greek.
        const auto against = [&](UChar32 x) {
            return isAsciiLetter(x) || WrittenLetters::runClass(table.of(x)) == kGreek;
        };
        const bool glued = (start > 0 && against(chars[start - 1])) || (i < n && against(chars[i]));
        const bool byItself = broken.letters == 1 && !kanaOnly && !alone && !glued;
        p.cost += broken.cost + kLooseKanjiCost * (broken.looseKanji + (byItself ? 1 : 0));
        const bool kanaWord = broken.letters >= 3 || (!glued && broken.letters == 2 && broken.wordLetters > 0);
        const bool runWord = alone || (kanaOnly ? kanaWord : broken.wordLetters > 0);
        p.word = p.word || runWord;
        runs = true;
        everyRunWord = everyRunWord && runWord && broken.looseKanji == 0 && !byItself;
    }
    p.allWords = runs && everyRunWord;
    return p;
}

// The window read in an encoding and judged. A character the window's end
// cuts off is no fault of the text.
Weighed weigh(std::string_view window, bool cut, const std::string& name, JisLevels& jis) {
    Weighed w;
    w.name = name;
    const Enc enc = lookup(name);
    size_t errors = 0;
    if (!decode(window, enc, w.text, &errors)) return w;
    if (cut && errors > 0 && w.text.endsWith(icu::UnicodeString(static_cast<UChar>(0xFFFD)))) {
        w.text.truncate(w.text.length() - 1);
        --errors;
    }
    w.clean = errors == 0;
    if (!w.clean) return w;
    std::vector<UChar32> chars;
    chars.reserve(size_t(w.text.length()));
    for (int32_t i = 0; i < w.text.length(); i = w.text.moveIndex32(i, 1)) chars.push_back(w.text.char32At(i));
    w.written = judgeWritten(chars);
    w.control = std::any_of(chars.begin(), chars.end(), [](UChar32 c) {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || (c >= 0x7F && c <= 0x9F);
    });
    w.beyondAscii = size_t(std::count_if(chars.begin(), chars.end(), [](UChar32 c) { return c >= 0x80; }));
    w.otherScript = std::any_of(chars.begin(), chars.end(), [](UChar32 c) {
        return c >= 0x80 && WrittenLetters::runClass(WrittenLetters::get().of(c)) >= kOtherScript;
    });
    w.onePerLine = true;
    for (size_t i = 0, onLine = 0; i < chars.size() && w.onePerLine; ++i) {
        onLine = chars[i] == '\n' || chars[i] == '\r' ? 0 : onLine + (chars[i] >= 0x80);
        w.onePerLine = onLine <= 1;
    }
    // What a reading costs is weighed between texts only.
    if (w.written != Written::No) {
        const Plausibility p = plausibility(chars);
        w.cost = p.cost;
        w.word = p.word;
        w.allWords = p.allWords;
        w.asciiCost = p.asciiCost;
    }
    if (enc == Enc::UTF8 || enc == Enc::ShiftJIS || enc == Enc::EUC)
        w.score = readStrictly(enc == Enc::UTF8 ? Source::UTF8 : enc == Enc::EUC ? Source::EUC : Source::ShiftJIS,
                               window, jis, cut)
                      .score;
    return w;
}

// What a reading costs weighed against another reading of the same bytes:
// ASCII characters read alike in the eight-bit encodings and cost nothing
// between them; against UTF-16 without a mark they cost what other letters
// and signs do.
long costAgainst(const Weighed& w, const Weighed& other) {
    return w.cost + (w.utf16 || other.utf16 ? w.asciiCost : 0);
}

// Whether a reading fits and is a text: signs and words as languages write
// them, a letter standing alone and words of other scripts among them.
bool isText(const Weighed& w) { return w.clean && w.written != Written::No; }

// Text someone writes first, then a single letter or other scripts' words,
// then one UTF-16 character without a mark (two bytes: too little to tell
// it from the others), then anything else. Against a reading in UTF-16
// without a mark, whose other scripts' words count as none (below), a
// letter standing alone ranks as a text and the cost decides.
int writtenRank(const Weighed& w, const Weighed& other) {
    if (w.written == Written::No) return 0;
    if (w.oneCharacter) return 1;
    return w.written == Written::Text || w.utf16 != other.utf16 ? 3 : 2;
}

// Whether one reading is more plausible than another: a clean one before
// one that is not, then by how it is written (writtenRank); then, between
// texts, the cheaper one; between readings that are no text, the guess's
// answer and the higher Japanese score.
bool morePlausible(const Weighed& a, const Weighed& b) {
    if (a.clean != b.clean) return a.clean;
    if (a.control != b.control) return !a.control;
    if (writtenRank(a, b) != writtenRank(b, a)) return writtenRank(a, b) > writtenRank(b, a);
    if (isText(a) && costAgainst(a, b) != costAgainst(b, a)) return costAgainst(a, b) < costAgainst(b, a);
    if (a.guessed != b.guessed) return a.guessed;
    return a.score > b.score;
}

// Whether another reading that is a text is about as plausible as the
// chosen one, which is a text too. Where the chosen reading is one letter
// or sign beyond ASCII (two bytes beyond ASCII in an eight-bit encoding:
// "CD¾" and "CD他", "λ" and "了"; or lines each of one such; one character
// of UTF-16), nothing tells the readings apart and every other text is,
// UTF-16 of either byte order among them; that rule comes first, whatever
// the guess says and whatever the rows. (A character of three or four
// bytes of UTF-8 is no such letter: its bytes tell it.) Beyond it another
// text is about as plausible where it costs at most a little
// more, about what a kanji standing alone costs, and where the chosen is
// UTF-8 that the guess takes for UTF-8 outright (multi-byte sequences that
// do not happen by chance, or words of alphabets), its Japanese letters
// make a word. Rare kanji that make no word are not ("證匁袷" is "暖房" of
// UTF-8 read as Shift JIS), nor katakana that make none against kanji that
// do (the EUC-JP "家賃" is "ｲﾈﾄﾂ" in Shift JIS), nor a kanji standing by
// itself against a sign ("促1000" against "¥1000").
//
// UTF-16 without a mark makes a character of any two bytes, and bytes of
// another encoding seldom make words throughout in it: where the chosen is
// such UTF-16 whose letters make words throughout, it is taken outright as
// UTF-8 is, and another reading must make a word too ("u0N-", "田中" read as
// ASCII, does not); beside a chosen eight-bit text of more than one letter
// or sign, a UTF-16 reading is about as plausible only where its letters
// make words throughout, and never as one character of two bytes. Through
// the UTF-16 row, two bytes are one character and every other text is about
// as plausible.
constexpr long kAboutAsPlausible = 100;

// Whether every run of bytes beyond ASCII is two bytes long at most.
bool shortRunsBeyondAscii(std::string_view bytes) {
    size_t run = 0;
    for (const char b : bytes) {
        run = (b & 0x80) != 0 ? run + 1 : 0;
        if (run > 2) return false;
    }
    return true;
}

bool oneLetterOrSign(const Weighed& chosen, bool fewBytes) {
    return chosen.oneCharacter || (chosen.utf16 ? chosen.beyondAscii <= 1 : fewBytes);
}

bool aboutAsPlausible(const Weighed& other, const Weighed& chosen, bool chosenOutright, bool fewBytes) {
    if (oneLetterOrSign(chosen, fewBytes)) return true;
    // Any two bytes are a UTF-16 character: beside an eight-bit text of
    // more than one letter or sign a UTF-16 reading counts only where its
    // letters make words throughout, never as one character.
    if (other.utf16 && !chosen.utf16 && (other.oneCharacter || !other.allWords)) return false;
    // The same the other way round: a chosen UTF-16 reading that is no
    // word throughout ("㎤꜊" is the EUC-JP "3ぇ" and a line end), or that
    // stands against one letter or sign of an eight-bit text ("偃臥" is the
    // Shift JIS "PC∝"), tells nothing against it.
    if (chosen.utf16 && !other.utf16 && (!chosen.allWords || other.beyondAscii == 1)) return true;
    // Words of another script (Hangul, which code page 932's vendor kanji
    // make of UTF-8: "힐쑏" is the NEC-selected "德川聡") tell nothing
    // against a text of the scripts the cost weighs.
    if (chosen.written == Written::Foreign && chosen.otherScript && other.written == Written::Text) return true;
    if (chosenOutright && !other.word) return false;
    return costAgainst(other, chosen) <= costAgainst(chosen, other) + kAboutAsPlausible;
}

// A question offers three readings at most.
constexpr size_t kButtons = 3;

} // namespace

std::optional<EncodingDoubt> DoubtAboutEncoding(std::string_view bytes, const std::string& chosen) {
    EncodingDoubt doubt;
    {
        icu::UnicodeString whole;
        size_t errors = 0;
        doubt.chosenUnclean = !decode(bytes, lookup(chosen), whole, &errors) || errors != 0;
    }
    // The readings are weighed on the guess's window of the text.
    const std::string_view window = guessWindow(bytes);
    const bool cut = windowCut(window, bytes);
    JisLevels jis;
    Weighed mine = weigh(window, cut, chosen, jis);
    mine.clean = !doubt.chosenUnclean;
    const std::string guessed = NameOfGuess(GuessJapaneseEncoding(bytes));
    // Bytes without a byte-order mark may also be UTF-16 of either byte
    // order, where they are pairs.
    const bool markless = !startsWith(bytes, "\xFE\xFF") && !startsWith(bytes, "\xFF\xFE");
    const auto markless16 = [&](const std::string& name) {
        return markless && (lookup(name) == Enc::UTF16 || lookup(name) == Enc::UTF16LE);
    };
    mine.utf16 = markless16(chosen);
    mine.oneCharacter = mine.utf16 && window.size() <= 2;
    // The other readings: the other encodings the guess weighs, UTF-16
    // without a mark, and the guess's own. One that reads the text as the
    // chosen encoding does is none; the guess's is kept even where it does
    // not read cleanly (damaged text).
    std::vector<Weighed> others;
    for (const std::string& name : {std::string("UTF-8"), std::string("Shift-JIS"), std::string("EUC"),
                                    std::string(markless && bytes.size() % 2 == 0 ? "UTF-16" : ""),
                                    std::string(markless && bytes.size() % 2 == 0 ? "UTF-16LE" : ""), guessed}) {
        if (name.empty() || gInternetName(name) == gInternetName(chosen)) continue;
        if (std::any_of(others.begin(), others.end(), [&](const Weighed& o) { return o.name == name; })) continue;
        Weighed w = weigh(window, cut, name, jis);
        w.guessed = name == guessed;
        w.utf16 = markless16(name);
        w.oneCharacter = w.utf16 && window.size() <= 2;
        if (w.text == mine.text || !(w.clean || w.guessed)) continue;
        others.push_back(std::move(w));
    }
    // In UTF-16 without a mark every two bytes of an eight-bit text are one
    // character, and the kanji, kana and signs of the Japanese encodings
    // land wholesale on syllables of other scripts (EUC-JP's kanji on
    // Hangul, its signs on Yi, its katakana on Vai), two-byte UTF-8 on
    // Hangul: where another encoding reads the bytes cleanly and into no
    // control character, a UTF-16 reading that holds words of other scripts
    // or is one letter of an alphabet standing alone counts as no text.
    const auto eightBitClean = [](const Weighed& w) {
        return !w.utf16 && w.clean &&
               std::none_of(w.text.getBuffer(), w.text.getBuffer() + w.text.length(), [](UChar c) {
                   return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || (c >= 0x7F && c <= 0x9F);
               });
    };
    // The chosen reading so counted is still words of a script someone
    // writes ("한국어"): where no other reading is a text, it leads.
    bool mineOtherScript = false;
    if (eightBitClean(mine) || std::any_of(others.begin(), others.end(), eightBitClean)) {
        mineOtherScript = mine.utf16 && mine.written == Written::Foreign;
        if (mineOtherScript) mine.written = Written::No;
        for (Weighed& o : others)
            if (o.utf16 && o.written == Written::Foreign) o.written = Written::No;
    }
    std::stable_sort(others.begin(), others.end(), morePlausible);
    // The other readings that are texts, the more plausible first; two
    // that read alike are one.
    std::vector<const Weighed*> texts;
    for (const Weighed& o : others)
        if (isText(o) && std::none_of(texts.begin(), texts.end(), [&](const Weighed* t) { return t->text == o.text; }))
            texts.push_back(&o);
    if (!others.empty()) doubt.likely = others.front().name;
    // UTF-16 without a mark through the UTF-16 row is read in both byte
    // orders: little-endian is the default where it is a text more
    // plausible than the big-endian reading, which is offered beside it
    // (one character of two bytes is too little to tell: big-endian stays
    // the default). Where the big-endian reading is no text, the most
    // plausible other reading is the default, as through any row: the
    // little-endian one where it is that.
    if (mine.utf16 && lookup(chosen) == Enc::UTF16 && isText(mine) && !mine.oneCharacter) {
        const auto little = std::find_if(others.begin(), others.end(), [](const Weighed& o) { return o.utf16; });
        if (little != others.end() && isText(*little) && morePlausible(*little, mine)) {
            doubt.offered.push_back(little->name);
            doubt.offered.push_back(chosen);
            for (const Weighed* t : texts)
                if (t != &*little) doubt.offered.push_back(t->name);
            return doubt;
        }
    }
    // The chosen reading is a text: it is the default, and every other
    // text about as plausible is offered beside it. Nothing is asked only
    // where no other reading is a text about as plausible.
    if (isText(mine)) {
        const bool outright =
            mine.written == Written::Text && ((lookup(chosen) == Enc::UTF8 && guessed == "UTF-8") ||
                                              (mine.utf16 && !mine.oneCharacter && mine.allWords));
        // Two bytes beyond ASCII are one letter or sign in every eight-bit
        // reading: too little to tell them apart by their letters ("λ" and
        // "了"); so are lines of a list each holding one such letter or
        // sign of two bytes ("CD¾" and "PC¦" are "CD他" and "PC側" of
        // EUC-JP).
        const bool fewBytes = std::count_if(window.begin(), window.end(), [](char b) { return b & 0x80; }) <= 2 ||
                              (mine.onePerLine && shortRunsBeyondAscii(window));
        for (const Weighed* t : texts)
            if (aboutAsPlausible(*t, mine, outright, fewBytes)) doubt.offered.push_back(t->name);
        if (doubt.offered.empty()) return std::nullopt;
        doubt.offered.insert(doubt.offered.begin(), chosen);
        return doubt;
    }
    // Otherwise the most plausible other reading is the default. Where the
    // chosen fits, the guess reads the text as it does and no other reading
    // is a text, nothing is asked.
    const bool guessAgrees = guessed.empty() || gInternetName(guessed) == gInternetName(chosen) ||
                             std::none_of(others.begin(), others.end(), [](const Weighed& o) { return o.guessed; });
    // A reading that holds a control character is never opened so
    // without a question, nor the question's default.
    if (mine.clean && !mine.control && guessAgrees && texts.empty()) return std::nullopt;
    if (others.empty()) {
        if (!mine.clean || mine.control) return doubt;
        return std::nullopt;
    }
    const Weighed& best = others.front();
    if (!morePlausible(best, mine) || (texts.empty() && mine.clean && !mine.control && mineOtherScript)) {
        // A chosen reading of words of another script against others that
        // are no text either ("한국어" of UTF-16 through its row, whose
        // Hangul count as no text beside a clean eight-bit reading): the
        // user's choice leads. Where the chosen reading is no text at all,
        // the guess does ("β版" of UTF-8 through the UTF-16 row).
        doubt.offered = {chosen, best.name};
        return doubt;
    }
    doubt.offered.push_back(best.name);
    for (const Weighed* t : texts)
        if (t != &best) doubt.offered.push_back(t->name);
    // The chosen reading keeps a button where it reads the bytes, or where
    // nothing else is offered.
    if (doubt.offered.size() == 1 || (mine.clean && doubt.offered.size() < kButtons)) doubt.offered.push_back(chosen);
    return doubt;
}

} // namespace TextEnco
