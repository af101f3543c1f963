#pragma once
// The plain text made of a whole document (the main window's card and board
// texts, and what they hand to converter windows) is held whole and shown
// whole, so it stops at a ceiling: records that share one stored text (the
// items of a weekly event naming one long description) would otherwise
// make a text that grows with their number, far beyond the document's size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace docshared {

// The most UTF-8 bytes a document's text may take.
inline constexpr std::size_t kDocumentTextCeiling = std::size_t(64) << 20;

// Told instead of a text that would pass the ceiling.
inline constexpr const char* kTextTooLargeMessage = "書類のテキストが大きすぎるため、表示できません。";
inline constexpr const char* kTextTooLargeExplanation = "テキストにすると64MBを超えます。";

// The ceiling in force: kDocumentTextCeiling unless a test set another.
std::size_t DocumentTextCeiling();
// Lets tests reach the ceiling with small documents; 0 restores
// kDocumentTextCeiling.
void setDocumentTextCeilingOverride(std::size_t bytes);

// A document's text built piece by piece. Once a piece would take it past
// the ceiling, what was built is let go and later pieces are ignored, so
// that a writer may stop at once (passed()) and never holds more than the
// ceiling.
class DocumentText {
public:
    // SizeOnly counts the bytes without keeping them: whether a document's
    // text would fit, learned without holding it.
    enum class Keep { Text, SizeOnly };

    // A text made while the user may stop the run polls `stop` every so
    // many pieces (the first one included); once it answers true the text
    // ends as one past the ceiling does.
    explicit DocumentText(Keep keep = Keep::Text, std::function<bool()> stop = {})
        : m_keep(keep), m_stop(std::move(stop)) {}

    bool passed() const { return m_passed; }
    // The bytes taken so far (counted ones too).
    std::size_t size() const { return m_size; }
    // Room for a text of that many bytes, made in one allocation.
    void reserve(std::size_t bytes) { m_text.reserve(bytes); }

    DocumentText& operator<<(std::string_view piece);
    DocumentText& operator<<(char c) { return *this << std::string_view(&c, 1); }
    // In decimal, a minus sign before a negative number.
    DocumentText& operator<<(int64_t number);

    // The text, or std::nullopt when it passed the ceiling.
    std::optional<std::string> take() &&;

private:
    std::string m_text;
    std::size_t m_size = 0;
    const std::size_t m_ceiling = DocumentTextCeiling();
    Keep m_keep;
    std::function<bool()> m_stop;
    std::size_t m_pieces = 0;
    bool m_passed = false;
    bool m_stopped = false;
};

} // namespace docshared
