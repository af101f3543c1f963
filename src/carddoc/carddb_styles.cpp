// Page bodies of the container variant: attributed text from the stored
// style runs, and the mixed-style check.
#include "carddoc/carddb.h"

#include <memory>

#include "carddoc/carddbinternal.h"
#include "foundation/filehelpers.h"
#include "foundation/styledtext.h"
#include "platform/text.h"
#include "platform/yield.h"

namespace {

std::string styleData(const CardDB::Record& page) {
    auto it = page.find(CardPage::pgStyleData);
    return it == page.end() ? std::string() : it->second.toText();
}

} // namespace

void CardDB::LoadContentItemAttr() {
    for (Record& page : pPage) {
        // An empty slot holds no page to show.
        if (page.empty()) continue;
        platform::AttributedText body = Globals::gStyleSet(styleData(page)).toAttributedText();
        page[CardPage::pgAttrText] = Value(std::make_shared<platform::AttributedText>(std::move(body)));
        platform::Yield();
    }
}

void CardDB::StyleWarning() {
    // A missing file reference counts as a serialized document.
    if (platform::EqualsCI(Globals::gExtractExtentionAlt(pDoc, "qmcs"), "qmcs")) return;
    if (pPref[pPref_StyleFlg] == 1) return;
    for (const Record& page : pPage) {
        if (Globals::gStyleCount(styleData(page))) {
            pPref[pPref_StyleFlg] = 1;
            return;
        }
    }
}

void CardDB::StyleWrnRemove() {
    for (Record& page : pPage) {
        std::string s = styleData(page);
        if (!Globals::gStyleCount(s)) continue;
        // The text in the area's own style: the document font and size, not
        // bold, not italic, not underlined, black.
        Globals::StyledText uniform;
        Globals::StyleRun run;
        run.text = Globals::gStyleSet(s).text();
        run.font = pPrefS[pPrefS_FontName];
        run.size = static_cast<float>(pPref[pPref_FontSize]);
        run.color = Globals::StyleRun::rgb(0, 0, 0);
        if (!run.text.empty()) uniform.runs.push_back(std::move(run));
        page[CardPage::pgStyleData] = Value(Globals::gStyleGet(uniform));
    }
}
