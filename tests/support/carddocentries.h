#pragma once
// Writes the items of container entries (see docshared/entrystream.h):
// the other half of the container reader, for fixtures of card and board
// documents. Numbers are big-endian, as the reader takes them.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class EntryWriter {
public:
    EntryWriter& int32(int32_t v);
    // Length byte and bytes; a text longer than 255 bytes is cut to 255.
    EntryWriter& pstring(const std::string& s);
    // Int32 byte count and bytes.
    EntryWriter& block(const std::string& s);
    // The text enciphered with the content key, as a PString.
    EntryWriter& encPString(const std::string& s);
    // A number as an enciphered decimal PString ("12", "-3").
    EntryWriter& encDecimal(int64_t v);
    EntryWriter& encDecimalText(const std::string& text);
    EntryWriter& integerList(const std::vector<int64_t>& values);
    EntryWriter& stringList(const std::vector<std::string>& values);
    EntryWriter& raw(const std::string& bytes);

    const std::string& bytes() const { return buf_; }

private:
    std::string buf_;
};

// The "header" entry: description "kind:second:mark" and the password
// ("no" for none), both enciphered.
std::string HeaderEntry(const std::string& description, const std::string& password);

} // namespace testsupport
