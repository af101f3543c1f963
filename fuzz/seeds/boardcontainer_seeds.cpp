// Board documents of the container variant: items on days, clear and
// enciphered, with a holiday table, a third preference set and a password.
#include "seeds.h"

#include "support/boarddocbuilder.h"

namespace {

testsupport::ContainerBoardDoc sampleBoard() {
    testsupport::ContainerBoardDoc b;
    b.prefS[1] = "osaka";
    b.hday = {{"元日", "+", "0101"}, {"成人の日", "-", "0121"}};
    b.addItem(2020, 1, 1, "新年");
    b.addItem(2020, 3, 20, "春分\r二行目", "tag");
    b.addItem(1995, 12, 31, "first year");
    b.addItem(2020, 2, 30, "a cell of its own");
    return b;
}

} // namespace

QM_FUZZ_SEEDS(boardcontainer) {
    fuzzing::writeSeed(folder, "items", sampleBoard().volume().bytes());

    testsupport::ContainerBoardDoc enigma = sampleBoard();
    enigma.description = "board:1:enigma";
    fuzzing::writeSeed(folder, "enciphered", enigma.volume().bytes());

    testsupport::ContainerBoardDoc third = sampleBoard();
    third.pref3 = std::vector<int64_t>(13, 1);
    third.password = "fuzz";  // the harness's start-up password
    fuzzing::writeSeed(folder, "pref3 and password", third.volume().bytes());

    testsupport::ContainerBoardDoc counts = sampleBoard();
    counts.itemCountOverride = 0x7fffffff;
    fuzzing::writeSeed(folder, "count beyond", counts.volume().bytes());
}
