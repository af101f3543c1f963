// Seeds of the styled-text target: card-form and board-form byte strings of
// the fixture builders' bodies, and board runs with Japanese font names.
#include "seeds.h"

#include "foundation/styledtext.h"
#include "foundation/textenco.h"
#include "support/boarddocbuilder.h"
#include "support/carddocbuilder.h"

QM_FUZZ_SEEDS(styledtext) {
    const Globals::StyledText body = testsupport::SampleStyledBody("本文の最初 ", "bold red");
    fuzzing::writeSeed(folder, "card.style", Globals::gStyleGet(body));
    fuzzing::writeSeed(folder, "board.style", testsupport::BoardStyleBytes(body));

    Globals::StyledText names;
    for (const char* font : {"ヒラギノ角ゴ Pro W3", "小塚明朝 Pr6N R", "osaka"}) {
        Globals::StyleRun run = testsupport::PlainRun("文字", TextEnco::gEncText(font, "UTF-8", "Shift-JIS"));
        run.underline = true;
        run.color = 0x80FF0000;
        names.runs.push_back(run);
    }
    fuzzing::writeSeed(folder, "board-sjis-fonts.style", testsupport::BoardStyleBytes(names));
    fuzzing::writeSeed(folder, "card-one-run.style",
                       Globals::gStyleGet(testsupport::SampleStyledBody("only", "")));
}
