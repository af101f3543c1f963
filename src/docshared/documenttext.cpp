/*
 * Builds a document's text against a ceiling fixed when the builder is made. Each piece is counted
 * and, for Keep::Text, kept. The first piece that would pass the ceiling, or a stop request, drops
 * the built text for good.
 */
#include "docshared/documenttext.h"

#include <charconv>

namespace docshared {

namespace {
std::size_t ceilingOverride = 0;
// Pieces are a few bytes each: the stop poll need not see every one.
constexpr std::size_t kPiecesPerPoll = 64;
} // namespace

std::size_t DocumentTextCeiling() { return ceilingOverride ? ceilingOverride : kDocumentTextCeiling; }

void setDocumentTextCeilingOverride(std::size_t bytes) { ceilingOverride = bytes; }

DocumentText& DocumentText::operator<<(std::string_view piece) {
    if (m_passed) return *this;
    // Polls on pieces 0, 64, 128 and so on. The counter advances only when a stop function was
    // given.
    if (m_stop && m_pieces++ % kPiecesPerPoll == 0 && m_stop()) m_stopped = true;
    // Subtracting from the ceiling cannot overflow, because m_size never exceeds m_ceiling.
    if (m_stopped || piece.size() > m_ceiling - m_size) {
        m_passed = true;
        std::string().swap(m_text);
        return *this;
    }
    m_size += piece.size();
    if (m_keep == Keep::Text) m_text.append(piece);
    return *this;
}

DocumentText& DocumentText::operator<<(int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, size_t(end - digits));
}

std::optional<std::string> DocumentText::take() && {
    if (m_passed) return std::nullopt;
    return std::move(m_text);
}

} // namespace docshared
