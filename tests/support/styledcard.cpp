/*
 * Builds sample notebook pages whose body is a four-run attributed text mixing Japanese and
 * English, fonts, bold, italics, underline and red tones, along with a CocoaSerialize writer
 * holding such pages. StyledCardPage fills fixed record keys with values derived from the page
 * number. StyledCardWriter starts from CardDB's application defaults, sets the page count and
 * cipher mode in pPref, and then adds the header, both integer arrays, the string array and the
 * pages, in that order.
 */
#include "support/styledcard.h"

#include <memory>
#include <string>

namespace testsupport {

platform::TextAttributes TextStyle(const char* font, double size, bool bold, bool italic,
                                   std::optional<int64_t> underline, std::optional<platform::TextColor> color) {
    // Only the font, underline and colour are set; every other attribute keeps its default.
    platform::TextAttributes a;
    platform::TextFont f;
    f.name = QString::fromUtf8(font);
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    a.font = f;
    a.underline = underline;
    a.color = color;
    return a;
}

namespace {

// Every run of the styled card sets a colour and a paragraph style.
platform::TextAttributes runStyle(const char* font, double size, bool bold, bool italic, bool underline, int red) {
    // An underlined run gets underline value 1 and any other run gets none. Only the red channel
    // varies, so 200 gives (200, 0, 0).
    platform::TextAttributes a = TextStyle(font, size, bold, italic, underline ? std::optional<int64_t>(1) : std::nullopt,
                                           platform::TextColor::fromRgb8(red, 0, 0));
    a.paragraphStyle = platform::ParagraphStyle{};
    return a;
}

AttributedString::Handle styledBody(int i) {
    auto t = std::make_shared<platform::AttributedText>();
    const QString n = QString::number(i);
    t->append(platform::AttributedText(
        QString::fromUtf8("ページ %1 の本文です。会議の予定と持ち物、連絡先と次回までの宿題を書いておきます。\n").arg(n),
        runStyle("HiraginoSans-W3", 12, false, false, false, 0)));
    // 𠮷 lies outside the Basic Multilingual Plane and takes a surrogate pair in QString.
    t->append(platform::AttributedText(QString::fromUtf8("重要: 𠮷野家の前で待ち合わせ。"),
                                       runStyle("HiraginoSans-W6", 14, true, false, false, 200)));
    t->append(platform::AttributedText(
        QStringLiteral("\nPlain English notes follow, with a few more words on page ") + n + QStringLiteral(".\n"),
        runStyle("Helvetica", 12, false, true, true, 0)));
    t->append(platform::AttributedText(QString::fromUtf8("締め切り: 金曜日の正午まで。"),
                                       runStyle("HiraginoSans-W3", 12, false, false, true, 120)));
    return t;
}

} // namespace

CocoaSerialize::Record StyledCardPage(int i) {
    CocoaSerialize::Record p;
    // Values cycle with i. Key 1 runs through 1 to 3, key 12 through 1 to 12 and key 13 through 1
    // to 28, so page 13 gets 2, 2 and 14.
    p[1] = int64_t(1 + i % 3);
    p[2] = int64_t(i);
    p[3] = std::string("2021.1.1 / 9:0:0");
    p[4] = std::string("2021.1.2 / 10:0:0");
    // Each of these keys holds k % 4: key 14 gets 2 and key 31 gets 3.
    for (int k : {5, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 31, 51, 52, 53, 54, 55, 56}) p[k] = int64_t(k % 4);
    p[11] = int64_t(2021);
    p[12] = int64_t(1 + i % 12);
    p[13] = int64_t(1 + i % 28);
    p[41] = std::string("styled bytes");
    p[42] = std::string("0");
    p[43] = std::string("予定 ") + std::to_string(i);
    p[44] = styledBody(i);
    p[61] = int64_t(0);
    return p;
}

std::vector<CocoaSerialize::Record> StyledCardPages(size_t count) {
    std::vector<CocoaSerialize::Record> pages;
    pages.reserve(count);
    for (size_t i = 0; i < count; ++i) pages.push_back(StyledCardPage(int(i)));
    return pages;
}

CocoaSerialize StyledCardWriter(const std::vector<CocoaSerialize::Record>& pages, int64_t cipherMode) {
    CardDB card;
    card.InitAppClassEx();
    // The page count is taken from pages before pPref is added, so the stored count equals the
    // number of pages written. cipherMode goes both into pPref and to AddDictionaryCard.
    card.pPref[CardDB::pPref_PageCount] = int64_t(pages.size());
    card.pPref[CardDB::pPref_CipherMode] = cipherMode;
    CocoaSerialize w;
    w.AddHeader("ver2", "");
    w.AddArrayInteger(card.pPref);
    w.AddArrayInteger(card.pPref2);
    w.AddArrayString(card.pPrefS);
    w.AddDictionaryCard(pages, cipherMode);
    return w;
}

} // namespace testsupport
