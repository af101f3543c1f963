// Builds the table of letters languages write (foundation/writtenletters.h)
// from the exemplar characters of every locale ICU carries, and writes it as
// C++ source: the serialized code-point trie, the language sets it points to,
// how many 64-bit words a set takes and which set is Japanese's.
//   make-letter-table OUTPUT
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/ucptrie.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/umutablecptrie.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/usetiter.h>
#include <unicode/uversion.h>

#include "foundation/writtenletters.h"

using namespace TextEnco::Letters;

namespace {

bool isVowelLetter(UChar32 c) {
    static const icu::UnicodeString vowels = icu::UnicodeString::fromUTF8("aeiouyæøœıəαεηιουωаеиоуыэюяєіөүұә");
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(err);
    icu::UnicodeString base;
    if (U_SUCCESS(err) && nfd->getDecomposition(c, base) && !base.isEmpty()) c = base.char32At(0);
    return vowels.indexOf(u_tolower(c)) >= 0;
}

// The kanji a converter reads pairs of bytes as: each lead byte of leads
// with each trail byte from first to last, where the pair is one character.
void addKanji(icu::UnicodeSet& letters, const char* converter, const std::vector<int>& leads, int first, int last) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(converter, &err);
    if (U_FAILURE(err) || !cnv) return;
    for (const int lead : leads) {
        for (int trail = first; trail <= last; ++trail) {
            const char pair[2] = {char(lead), char(trail)};
            const char* src = pair;
            err = U_ZERO_ERROR;
            ucnv_resetToUnicode(cnv);
            const UChar32 c = ucnv_getNextUChar(cnv, &src, pair + 2, &err);
            UErrorCode scriptErr = U_ZERO_ERROR;
            if (U_SUCCESS(err) && src == pair + 2 && uscript_getScript(c, &scriptErr) == USCRIPT_HAN) letters.add(c);
        }
    }
    ucnv_close(cnv);
}

// The kanji of JIS X 0208 whose EUC-JP lead bytes are first to last (the
// first level B0..CF, the second D0..F4).
void addJisKanji(icu::UnicodeSet& letters, int first, int last) {
    std::vector<int> leads;
    for (int lead = first; lead <= last; ++lead) leads.push_back(lead);
    addKanji(letters, "EUC-JP", leads, 0xA1, 0xFE);
}

// The kanji of code page 932 beyond JIS X 0208: its vendors' extensions
// (NEC's selection of IBM's, lead bytes ED..EE, and IBM's own, FA..FC), the
// program's Shift JIS, in which family names write "髙" and "﨑".
void addVendorKanji(icu::UnicodeSet& letters) {
    addKanji(letters, "windows-31j", {0xED, 0xEE, 0xFA, 0xFB, 0xFC}, 0x40, 0xFC);
}

struct Table {
    UCPTrie* trie = nullptr;
    std::vector<uint64_t> masks;  // words sets of languages; the first one empty
    size_t words = 1;
    int japanese = -1;            // the index of Japanese's set
};

bool build(Table& table) {
    // The sets of all languages; each distinct set counts once.
    std::vector<icu::UnicodeSet> sets;
    icu::UnicodeSet secondLevelOnly;  // kanji Japanese writes only as JIS X 0208's second level
    std::unordered_multimap<int32_t, size_t> byHash;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
        UErrorCode err = U_ZERO_ERROR;
        const char* locale = uloc_getAvailable(i);
        // A language's regional locales take its letters (de_CH writes no
        // letter that de does not): only the languages' own are read.
        char country[8];
        if (uloc_getCountry(locale, country, sizeof country, &err) > 0 || U_FAILURE(err)) continue;
        ULocaleData* data = ulocdata_open(locale, &err);
        if (U_FAILURE(err) || !data) continue;
        icu::UnicodeSet letters;
        for (const ULocaleDataExemplarSetType type : {ULOCDATA_ES_STANDARD, ULOCDATA_ES_AUXILIARY}) {
            err = U_ZERO_ERROR;
            USet* set = ulocdata_getExemplarSet(data, nullptr, USET_CASE_INSENSITIVE, type, &err);
            if (U_SUCCESS(err) && set) letters.addAll(*icu::UnicodeSet::fromUSet(set));
            if (set) uset_close(set);
        }
        ulocdata_close(data);
        // Japanese writes JIS X 0208's kanji (place and family names, "苺",
        // "凛" among them) and code page 932's ("髙") beside the sets' ones.
        // Those of the second level or the vendors' that the sets do not
        // hold are marked: the guess scores them low.
        const bool ja = std::string_view(locale) == "ja";
        if (ja) {
            icu::UnicodeSet jis;
            addJisKanji(jis, 0xB0, 0xCF);
            letters.addAll(jis);
            jis.clear();
            addJisKanji(jis, 0xD0, 0xF4);
            addVendorKanji(jis);
            secondLevelOnly.addAll(jis).removeAll(letters);
            letters.addAll(jis);
        }
        // A sequence of the set (a letter with a mark that has no single
        // character) counts by its characters.
        icu::UnicodeSet chars;
        for (icu::UnicodeSetIterator it(letters); it.next();) {
            if (!it.isString()) {
                chars.add(it.getCodepoint());
                continue;
            }
            const icu::UnicodeString& seq = it.getString();
            for (int32_t k = 0; k < seq.length(); k = seq.moveIndex32(k, 1)) chars.add(seq.char32At(k));
        }
        // Only letters and marks: punctuation counts for every language.
        chars.retainAll(icu::UnicodeSet(UNICODE_STRING_SIMPLE("[[:L:][:M:]]"), err));
        // Japanese writes its marks that stand for a word or a letter as
        // letters: the closing mark "〆" (shime) and the ditto mark "〃"
        // beside the iteration marks the sets hold.
        if (ja) chars.add(0x3006).add(0x3003);
        if (chars.isEmpty()) continue;
        chars.freeze();
        bool known = false;
        const auto range = byHash.equal_range(chars.hashCode());
        for (auto it = range.first; it != range.second && !known; ++it) {
            known = sets[it->second] == chars;
            if (known && ja) table.japanese = int(it->second);
        }
        if (known) continue;
        if (ja) table.japanese = int(sets.size());
        byHash.emplace(chars.hashCode(), sets.size());
        sets.push_back(chars);
    }
    const size_t words = table.words = std::max<size_t>(1, (sets.size() + 63) / 64);
    std::map<UChar32, std::vector<uint64_t>> languagesOf;
    for (size_t k = 0; k < sets.size(); ++k) {
        for (icu::UnicodeSetIterator it(sets[k]); it.next();) {
            std::vector<uint64_t>& bits = languagesOf[it.getCodepoint()];
            bits.resize(words);
            bits[k / 64] |= uint64_t{1} << (k % 64);
        }
    }
    // Half-width and full-width forms are the letters they stand for;
    // half-width kana make runs of their own. The half-width voiced marks
    // stand for no letter: every language that writes kana takes them.
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
    const icu::UnicodeSet forms(UNICODE_STRING_SIMPLE("[[:dt=narrow:][:dt=wide:]&[[:L:][:M:]]]"), err);
    std::map<UChar32, std::pair<std::vector<uint64_t>, uint32_t>> formsOf;
    if (U_FAILURE(err)) return false;
    std::vector<uint64_t> kanaWriters(words);
    if (const auto found = languagesOf.find(0x30A2); found != languagesOf.end()) kanaWriters = found->second;
    for (icu::UnicodeSetIterator it(forms); it.next();) {
        const UChar32 c = it.getCodepoint();
        icu::UnicodeString target;
        if (!nfkc->getDecomposition(c, target) || target.countChar32() != 1) continue;
        const UChar32 t = target.char32At(0);
        const uint32_t cls = scriptClass(t);
        const bool halfKana = cls == kJapanese && u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE) == U_DT_NARROW;
        const auto found = languagesOf.find(t);
        if (found != languagesOf.end())
            formsOf[c] = {found->second, halfKana ? kHalfWidthKana : cls};
        else if (halfKana)
            formsOf[c] = {kanaWriters, kHalfWidthKana};
    }
    UMutableCPTrie* trie = umutablecptrie_open(0, 0, &err);
    if (U_FAILURE(err)) return false;
    table.masks.assign(words, 0);
    std::map<std::vector<uint64_t>, uint32_t> ids;
    auto idOf = [&](const std::vector<uint64_t>& bits) {
        const auto [it, added] = ids.emplace(bits, uint32_t(ids.size() + 1));
        if (added) table.masks.insert(table.masks.end(), bits.begin(), bits.end());
        return it->second;
    };
    auto put = [&](UChar32 c, const std::vector<uint64_t>& bits, uint32_t cls) {
        const bool vowel = isAlphabet(cls) && isVowelLetter(c);
        const bool secondLevel = cls == kJapanese && secondLevelOnly.contains(c);
        umutablecptrie_set(trie, c, value(idOf(bits), cls, secondLevel, vowel), &err);
    };
    for (const auto& [c, bits] : languagesOf) {
        const uint32_t cls = scriptClass(c);
        // A letter of no script of its own that kana do not take (the micro
        // sign, the ordinal indicators) is a sign, which every language writes.
        if (cls == kJoins && (U_GET_GC_MASK(c) & U_GC_M_MASK) == 0 && u_charType(c) != U_MODIFIER_LETTER) continue;
        put(c, bits, cls);
    }
    for (const auto& [c, form] : formsOf) put(c, form.first, form.second);
    if (U_SUCCESS(err)) table.trie = umutablecptrie_buildImmutable(trie, UCPTRIE_TYPE_FAST, UCPTRIE_VALUE_BITS_32, &err);
    umutablecptrie_close(trie);
    return U_SUCCESS(err) && table.trie && ids.size() < (1u << 21);
}

bool write(const Table& table, const char* path) {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t size = ucptrie_toBinary(table.trie, nullptr, 0, &err);
    if (err != U_BUFFER_OVERFLOW_ERROR) return false;
    std::vector<uint8_t> bytes(size_t(size) + 3);
    err = U_ZERO_ERROR;
    ucptrie_toBinary(table.trie, bytes.data(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err)) return false;
    bytes.resize(size_t(size));
    // Written under a new name beside the output, never through a link,
    // then renamed over it: a build stopped midway leaves no half table.
    const std::string fresh = std::string(path) + ".new";
    ::unlink(fresh.c_str());
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    FILE* out = ::fdopen(fd, "w");
    if (!out) {
        ::close(fd);
        ::unlink(fresh.c_str());
        return false;
    }
    std::fprintf(out, "// Made by make-letter-table from the locale data of ICU %s. Not to be edited.\n",
                 U_ICU_VERSION);
    std::fprintf(out, "constexpr size_t kLetterSetWords = %zu;\n", table.words);
    std::fprintf(out, "constexpr int kJapaneseLetters = %d;\n", table.japanese);
    std::fprintf(out, "const uint64_t kLetterSets[] = {");
    for (size_t k = 0; k < table.masks.size(); ++k)
        std::fprintf(out, "%s0x%llxu,", k % 6 ? " " : "\n    ", (unsigned long long)table.masks[k]);
    std::fprintf(out, "\n};\nalignas(8) const uint8_t kLetterTrie[] = {");
    for (size_t k = 0; k < bytes.size(); ++k) std::fprintf(out, "%s%u,", k % 24 ? "" : "\n", bytes[k]);
    std::fprintf(out, "\n};\n");
    const bool closed = std::fclose(out) == 0;
    if (!closed || std::rename(fresh.c_str(), path) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-letter-table OUTPUT\n");
        return 2;
    }
    Table table;
    if (!build(table)) {
        std::fprintf(stderr, "make-letter-table: ICU's locale data could not be read\n");
        return 1;
    }
    const bool written = write(table, argv[1]);
    ucptrie_close(table.trie);
    if (!written) {
        std::fprintf(stderr, "make-letter-table: %s could not be written\n", argv[1]);
        return 1;
    }
    return 0;
}
