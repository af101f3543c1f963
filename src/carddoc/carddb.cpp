// The card document object: defaults, the template page and the start of a
// build.
#include "carddoc/carddb.h"

#include <algorithm>

#include "carddoc/carddbinternal.h"
#include "foundation/attributedstring.h"

void CardDB::InitPref() {
    // resize only grows the set, so elements 21 to 50 keep whatever they held, and only 0 to 20
    // are set below.
    if (pPref.size() < kPrefSize) pPref.resize(kPrefSize, 0);
    pPref[0] = 0;
    pPref[1] = 1;
    pPref[2] = 1;
    pPref[3] = 1;
    pPref[4] = 1;
    for (int i = 5; i <= 14; ++i) pPref[i] = 0;
    pPref[15] = 12;
    pPref[16] = 0xFFCC00;
    pPref[17] = 0xFFFF99;
    for (int i = 18; i <= 20; ++i) pPref[i] = 0;
}

void CardDB::InitPref2() {
    // Elements 8 to 19 are left as they were; only 0 to 7 and 20 get defaults.
    if (pPref2.size() < kPref2Size) pPref2.resize(kPref2Size, 0);
    pPref2[0] = 20;
    for (int i = 1; i <= 7; ++i) pPref2[i] = 0;
    pPref2[20] = 0;
}

void CardDB::InitPrefS() {
    // Only elements 0 and 1 are set; the other texts stay as they were.
    if (pPrefS.size() < kPrefSSize) pPrefS.resize(kPrefSSize);
    pPrefS[0] = "20";
    pPrefS[1] = "osaka";
}

void CardDB::InitPage(int64_t year, int64_t month, int64_t day) {
    using namespace CardPage;
    Record p;
    p[pgKind] = Value(int64_t(0));
    p[pgEventNumber] = Value(int64_t(0));
    p[pgCreated] = Value(carddoc::NowDateText());
    p[pgModified] = Value(std::string());
    p[pgField5] = Value(int64_t(0));
    p[pgYear] = Value(year);
    p[pgMonth] = Value(month);
    p[pgDay] = Value(day);
    for (int64_t k = 14; k <= 23; ++k) p[k] = Value(int64_t(0));
    p[pgReminder] = Value(int64_t(0));
    for (int64_t k : {pgLinkPath, pgLinkBody, pgStyleData, pgField42, pgTitle}) p[k] = Value(std::string());
    // Key 44 starts as an empty attributed text in the document's font name, pPrefS(1), and size,
    // pPref(15).
    p[pgAttrText] = Value(AttributedString::gAttrStringSetFont(
        std::string(), pPrefS[pPrefS_FontName], static_cast<double>(pPref[pPref_FontSize])));
    for (int i = 0; i < 6; ++i) p[pgFcard1 + i] = Value(kFcardDefaults[i]);
    pKmax = 0;
    p[pgExtraCount] = Value(int64_t(0));
    // An empty page list gets one slot first so that index 0 exists; pages after it are kept.
    if (pPage.empty()) pPage.resize(1);
    pPage[0] = std::move(p);
}

void CardDB::wChanged(bool) {}

void CardDB::InitAppClassEx() {
    InitPref();
    InitPref2();
}

const CardDB::Record* CardDB::page(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(pPage.size())) return nullptr;
    return &pPage[static_cast<size_t>(i)];
}

int64_t CardDB::pagesWithin(int64_t count) const {
    return std::clamp<int64_t>(count, 0, static_cast<int64_t>(pPage.size()));
}

int64_t CardDB::PagesToShow() const {
    // pPref(2) is read only when pPref reaches that index; a stored count of 10 with 4 pages held
    // shows 4, and -3 shows 0.
    return pPref.size() > static_cast<size_t>(pPref_PageCount) ? pagesWithin(pPref[pPref_PageCount]) : 0;
}
