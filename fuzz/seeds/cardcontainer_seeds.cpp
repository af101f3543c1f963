// Card documents of the container variant: the three page kinds, clear and
// enciphered, with a password, extra texts, paused flags and card colours.
#include "seeds.h"

#include "foundation/styledtext.h"
#include "support/carddocbuilder.h"

namespace {

// Builds three pages, one of each kind: an event with every field set, a memo with a reminder, and
// a link with its two data fields.
testsupport::ContainerCardDoc sampleDoc() {
    testsupport::ContainerCardDoc d;
    d.pref[15] = 14;
    d.pref2 = {20, 1, 2, 3, 4};
    testsupport::ContainerPage ev;
    ev.kind = 0;
    ev.eventNumber = 15;
    ev.modified = "2020.3.2 / 18:30:12";
    ev.year = "2020";
    ev.month = "3";
    // Day 35 is past the end of every month.
    ev.day = "35";
    ev.done = 1;
    ev.repeat = 3;
    ev.carryOver = 2;
    ev.noticeDays = 12;
    ev.styleData = Globals::gStyleGet(testsupport::SampleStyledBody("会議室 2\r", "資料を持参"));
    // The length is given because the bytes include a NUL.
    ev.field42 = std::string("\x01\x02\x00\x03", 4);
    ev.title = "予算の見直し";
    ev.extras = {"追加一", "extra two"};
    testsupport::ContainerPage memo;
    memo.kind = 1;
    memo.reminder = 1;
    memo.title = "買い物";
    memo.styleData = Globals::gStyleGet(testsupport::SampleStyledBody("牛乳", ""));
    testsupport::ContainerPage link;
    link.kind = 2;
    link.linkData = "alias-data-1";
    link.linkBodyData = "alias-data-2";
    d.pages = {ev, memo, link};
    // One paused flag for each of the three pages.
    d.paused = {1, 0, 0};
    // Eighteen values, in three groups of six.
    d.fcard = {11, 31, 221, 101, 0x123456, 0x654321, 12, 32, 222, 102, 1, 2, 13, 33, 223, 103, 3, 4};
    return d;
}

} // namespace

QM_FUZZ_SEEDS(cardcontainer) {
    const testsupport::ContainerCardDoc plain = sampleDoc();
    fuzzing::writeSeed(folder, "three kinds", plain.volume().bytes());

    testsupport::ContainerCardDoc enigma = sampleDoc();
    // The description alone switches this copy to the enciphered form. Every other field matches
    // the plain seed.
    enigma.description = "card:1:enigma";
    fuzzing::writeSeed(folder, "enciphered", enigma.volume().bytes());

    testsupport::ContainerCardDoc locked = sampleDoc();
    // The same password the serialized card seed uses.
    locked.password = "fuzz";  // the harness's start-up password
    fuzzing::writeSeed(folder, "password", locked.volume().bytes());

    testsupport::ContainerCardDoc more = sampleDoc();
    // The document and the first page's extras declare 0x7fffffff entries, far more than the
    // document holds.
    more.pageCountOverride = 0x7fffffff;
    more.pages[0].extraCountOverride = 0x7fffffff;
    fuzzing::writeSeed(folder, "counts beyond", more.volume().bytes());

    // A default document with no pages, written without its PrefS block.
    testsupport::ContainerCardDoc bare;
    bare.withPrefS = false;
    fuzzing::writeSeed(folder, "no pages", bare.volume().bytes());
}
