#pragma once
// What a data-file writer answers, and the message that tells the user of a
// text too long for its record.
#include <cstdint>
#include <string>

namespace dataeditor {

// The text a writer could not store, named as the user knows it.
enum class TooLongField {
    Item,        // an item of the item list or a tag of the tag list ("項目")
    Tag,         // a word-list row's tag, its item being empty
    ItemAndTag,  // a word-list row's item and tag, stored together
    Question,    // a wizard question's text
    Choice,      // a wizard answer's choice text
    Body,        // a wizard answer's body
};

struct WriteResult {
    enum class Status {
        Ok,
        RowTooLong,  // a text's record would exceed 127 bytes: nothing written
        Failed,      // the file could not be written: the old file stays
    };
    Status status = Status::Ok;
    // Failed: why, as a system error number (0 when unknown).
    int error = 0;
    // RowTooLong: the first such text. row is its row (index into the rows
    // written; for a wizard answer the row of its question), answer the
    // answer's number for Choice and Body; text is the text, and for
    // ItemAndTag the item, with tag beside it.
    int64_t row = -1;
    TooLongField field = TooLongField::Item;
    int64_t answer = 0;
    std::string text, tag;
    bool ok() const { return status == Status::Ok; }

    static WriteResult tooLong(size_t row, TooLongField field, std::string text, std::string tag = {},
                               int64_t answer = 0) {
        return {Status::RowTooLong, 0, static_cast<int64_t>(row), field, answer, std::move(text), std::move(tag)};
    }
    static WriteResult failed(int error) {
        WriteResult r;
        r.status = Status::Failed;
        r.error = error;
        return r;
    }
};

// "2行目の項目「…」が長すぎるため、保存できませんでした。" naming the field
// (for a word row with both an item and a tag, both; for a wizard answer,
// "設問の答え2の本文"). Each text is quoted by its start (ElidedStart), and a
// long run of it without a space gets invisible break points (U+200B), so
// that a message box can wrap it.
std::string TooLongMessage(const WriteResult& r);
inline constexpr const char* kTooLongExplanation = "1行に書ける長さは127バイトまでです。";

// The most characters (grapheme clusters) a message quotes of a text.
inline constexpr size_t kQuotedGraphemes = 24;
// The text's first kQuotedGraphemes characters followed by "…" when it is
// longer, else the whole text: a message stays a few lines high, whatever
// the row it names holds.
std::string ElidedStart(const std::string& text);

// The text with a break point (U+200B) after every 16th character of each
// run of characters that holds no space.
std::string WithBreakPoints(const std::string& text);

} // namespace dataeditor
