/*
 * Encodes items for container entries in the order a reader takes them, appending each one to a
 * single byte buffer that bytes() exposes. Every writer returns the same object, so items chain,
 * as HeaderEntry does. Enciphered texts and numbers are built in layers: numbers become decimal
 * text, the text is enciphered with the content key, and the result is stored as a PString.
 */
#include "support/carddocentries.h"

#include "foundation/enigma.h"

namespace testsupport {

EntryWriter& EntryWriter::int32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    // Most significant byte first; the unsigned cast makes negatives wrap, so 258 gives 00 01 02
    // as its last three bytes and -1 gives ff ff ff ff.
    for (int i = 3; i >= 0; --i) buf_.push_back(static_cast<char>((u >> (8 * i)) & 0xff));
    return *this;
}

EntryWriter& EntryWriter::pstring(const std::string& s) {
    // The cut keeps the length within one byte: a 300-byte text is stored as length byte 255
    // followed by its first 255 bytes.
    std::string t = s.size() > 255 ? s.substr(0, 255) : s;
    buf_.push_back(static_cast<char>(static_cast<uint8_t>(t.size())));
    buf_ += t;
    return *this;
}

EntryWriter& EntryWriter::block(const std::string& s) {
    int32(static_cast<int32_t>(s.size()));
    buf_ += s;
    return *this;
}

EntryWriter& EntryWriter::encPString(const std::string& s) {
    return pstring(Enigma::nEncode(s, Enigma::ContentKey()));
}

EntryWriter& EntryWriter::encDecimal(int64_t v) { return encPString(std::to_string(v)); }

EntryWriter& EntryWriter::encDecimalText(const std::string& text) { return encPString(text); }

EntryWriter& EntryWriter::integerList(const std::vector<int64_t>& values) {
    // The count comes first and then each number, all enciphered, so {7, -2} stores "2", "7",
    // "-2".
    encDecimal(static_cast<int64_t>(values.size()));
    for (int64_t v : values) encDecimal(v);
    return *this;
}

EntryWriter& EntryWriter::stringList(const std::vector<std::string>& values) {
    encDecimal(static_cast<int64_t>(values.size()));
    for (const auto& v : values) encPString(v);
    return *this;
}

EntryWriter& EntryWriter::raw(const std::string& bytes) {
    buf_ += bytes;
    return *this;
}

std::string HeaderEntry(const std::string& description, const std::string& password) {
    return EntryWriter().encPString(description).encPString(password).bytes();
}

} // namespace testsupport
