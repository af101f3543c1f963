// Seeds of the day-table target: tables the day-table builder writes.
#include "seeds.h"

#include "support/daytable.h"

QM_FUZZ_SEEDS(daytable) {
    testsupport::DayTableBuilder days;
    days.set(2020, 3, 1, 0x800).set(2039, 12, 31, 0x1800).set(1995, 1, 1, 0xFFFFFFFF).set(2024, 1, 1, 0x3800);
    fuzzing::writeSeed(folder, "table", days.bytes());
    fuzzing::writeSeed(folder, "short", days.bytes().substr(0, 4 * 372 * 26 + 3));
}
