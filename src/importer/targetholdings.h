#pragma once
// What an existing document at a conversion's target holds that the
// converted document will not. A conversion writes a document from its text
// alone (dates and texts), so a document it replaces loses its password, the
// styles of its texts and, for a board, its items' tags, the marks its
// holiday table left on the days and its other day flags. The save dialog
// asks about such a target with the question made here instead of its own.
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/prompts.h"

namespace importer {

struct TargetHoldings {
    bool password = false;
    // Whether the contents below were looked at: not for a document with a
    // password, which is never asked for here (nor read past its header).
    bool looked = false;
    bool styles = false;    // bold, italic, underlined, coloured, aligned, or mixed fonts or sizes
    bool tags = false;      // board items' tags
    bool holidays = false;  // days marked by the board's holiday table
    bool dayFlags = false;  // other marks of the board's days
    bool any() const { return password || styles || tags || holidays || dayFlags; }
};

// What the document of the kind (card or board, the serialized variant) at
// target holds, read without asking for its password and without a
// message; nothing when no such document is there (no file, another kind of
// file, one that does not read).
std::optional<TargetHoldings> WhatTargetHolds(const platform::FolderItem& target, bool card);

// The question to ask before a conversion replaces target: what it holds
// that the converted document will not, first of all its password, and
// whether to replace it, with "キャンセル" the default button and "置き換える"
// the action button. Nothing when target holds none of these (the save
// dialog's own question serves).
std::optional<platform::DialogSpec> ReplaceQuestion(const platform::FolderItem& target, bool card);

} // namespace importer
