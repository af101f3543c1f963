// Board text as the main window writes it, and the day-line shapes the
// reader decides on: the first and last years, 30 February, repeated days.
#include "seeds.h"

QM_FUZZ_SEEDS(boardtext) {
    fuzzing::writeSeed(folder, "items", "2021\t3\t5\nMeeting\n\n2020\t12\t24\nShopping\nDinner\n\n");
    fuzzing::writeSeed(folder, "edges", "before\n1995\t1\t1\nfirst\n\n2039\t12\t31\nlast\n\n2024\t2\t30\nown cell\n\n"
                                        "2024\t5\t3\na\n\n2024\t5\t3\n\n1994\t1\t1\nnot a day\n\n");
    fuzzing::writeSeed(folder, "numbers", "2024x\t+5\t03 \nleading numbers\n\n2024\t5\nshort\n\n");
}
