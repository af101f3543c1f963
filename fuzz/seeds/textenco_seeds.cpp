// Seeds of the text-encoding target: one Japanese text in every encoding the
// program names, with and without a byte-order mark, and an iCalendar text
// with folded lines.
#include "seeds.h"

#include "foundation/textenco.h"

QM_FUZZ_SEEDS(textenco) {
    const std::string text = "件名：打ち合わせ\r\nﾊﾝｶｸ カタカナ 漢字 ASCII 123\r\n①②③ 髙﨑\n";
    for (const char* encoding : {"UTF-8", "Shift-JIS", "EUC", "JIS", "UTF-16"})
        fuzzing::writeSeed(folder, std::string("text-") + encoding + ".txt", TextEnco::gEncText(text, "UTF-8", encoding));
    fuzzing::writeSeed(folder, "text-utf8-bom.txt", "\xEF\xBB\xBF" + text);
    const std::string utf16 = TextEnco::gEncText(text, "UTF-8", "UTF-16");
    std::string little;
    for (size_t i = 0; i + 1 < utf16.size(); i += 2) little += {utf16[i + 1], utf16[i]};
    fuzzing::writeSeed(folder, "text-utf16le-bom.txt", "\xFF\xFE" + little);
    fuzzing::writeSeed(folder, "text-utf16le.txt", little);
    fuzzing::writeSeed(folder, "ascii.txt", "plain ASCII only\n");
    fuzzing::writeSeed(folder, "calendar.ics",
                       "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:長い件名が折り返さ\xE3\x82\r\n \x8C\xE3\x81\x9F行\r\n"
                       "DESCRIPTION:line\\nnext\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}
