// Card text as the main window writes it, with every label, and shapes the
// reader splits on: lines before the first header, headers without fields.
#include "seeds.h"

QM_FUZZ_SEEDS(cardtext) {
    fuzzing::writeSeed(folder, "every label",
                       "出来事\t2020\t3\t7\t一時停止なし\t完了\t毎月\t繰り上げなし\t予告日数2日\t15\t2020.3.1 / 9:5:0\t2020.3.2 / 18:30:12\n"
                       "Budget review\nRoom 2\nBring the figures\n\n"
                       "出来事\t1995\t12\t35\t一時停止\t未完了\t毎年末\t繰り上げ日数3日\t予告日数12日\t0\t\t\n\n\n"
                       "出来事\t2039\t1\t31\t一時停止なし\t未完了\t繰り返しなし\t繰り上げなし\t予告なし\t7\t\t\ntrailing\nends\n\n\n\n"
                       "メモ\tリマインダに表示する\t2020.4.1 / 8:0:0\t\nShopping list\nmilk\n\n"
                       "メモ\tリマインダに表示しない\t\t\nlines\na\n\nb\n2024\t5\t3 not a header\n メモ\tnor this\n\n"
                       "リンク\t/Volumes/Work/plans/agenda.txt\t\t\n/Volumes/Work/plans\n\n");
    fuzzing::writeSeed(folder, "bare headers", "before\nメモ\n出来事\nリンク\t\nメモ\tx\n");
    fuzzing::writeSeed(folder, "crlf", "メモ\r\nT\r\nB\r\n\r\n");
}
