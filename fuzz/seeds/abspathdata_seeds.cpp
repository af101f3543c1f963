// Stored path data of every form absCommand reads, from the alias and
// bookmark builders.
#include "seeds.h"
#include "support/pathdatabuilder.h"

#include <string>

// One seed for each stored form, from plain paths through alias records to bookmarks, some of them
// embedded in other bytes.
QM_FUZZ_SEEDS(abspathdata) {
    using testsupport::aliasRecord;
    using testsupport::bookmark;
    // Text path data stand for themselves, in the POSIX and the colon-separated forms.
    fuzzing::writeSeed(folder, "posix-text", "/home/me/Documents");
    fuzzing::writeSeed(folder, "colon-text", "Macintosh HD:Users:me:Documents:");
    fuzzing::writeSeed(folder, "alias-v2", aliasRecord(2, {{0, "me"}, {18, "Users/me/Documents"}}));
    fuzzing::writeSeed(folder, "alias-v2-mount", aliasRecord(2, {{18, "/Docs/書類"}, {19, "/Volumes/Ext"}}));
    fuzzing::writeSeed(folder, "alias-v2-colon", aliasRecord(2, {{2, "Macintosh HD:Users:me:Docs:"}}));
    // The length is given because the literal holds NUL bytes. Without it, the string would end at
    // the first one.
    fuzzing::writeSeed(folder, "alias-v3", aliasRecord(3, {{14, std::string("\0\2\0a\0b", 6)}, {18, "/Users/me/x.txt"}}));
    // The record sits after eight leading bytes and before a tail, so it is neither at the start
    // nor at the end of the input.
    fuzzing::writeSeed(folder, "alias-inside",
                       std::string("SAVE\0\0\0\x07", 8) + aliasRecord(2, {{18, "/Users/me/Library"}}) + "tail");
    fuzzing::writeSeed(folder, "bookmark", bookmark({"Users", "me", "Quilmeret書類"}));
    // Twelve filler bytes ahead of the bookmark, so the bookmark does not start at offset zero.
    fuzzing::writeSeed(folder, "bookmark-inside", std::string(12, '\x01') + bookmark({"Volumes", "Ext", "Docs"}));
    // The two literals join into one, and the explicit length 6 keeps the embedded NUL.
    fuzzing::writeSeed(folder, "arguments", std::string("2f61\0" "2", 6));
}
