/*
 * Reads the container entries. TextToNumber and NthField are text helpers; EntryStream is a cursor
 * over one entry's bytes whose reads stop at its end and set an overrun flag instead of failing.
 * List reads go through readList, which bounds the stored count by the bytes left, keeps at most
 * kMaxListValues values and reads over the rest. ReadContainerHeader reads the description and
 * then the password from an opened entry. UnifyRunLineEnds walks the styled-text records and
 * rewrites line ends only inside each run's text.
 */
#include "docshared/containerentries.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/enigma.h"
#include "foundation/filehelpers.h"
#include "foundation/globals.h"
#include "platform/text.h"

namespace docshared {

double TextToNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // start keeps the sign's place so that the sign can be put back after from_chars, which takes
    // no '+'.
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    size_t intDigits = i - digitsStart;
    size_t fracDigits = 0;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        fracDigits = j - i - 1;
        // A lone "." is not taken, but "5." is: intDigits is 1, fracDigits is 0, and i moves past
        // the dot.
        if (intDigits + fracDigits > 0) i = j;
    }
    // For example, " x" or "-." gives 0 here.
    if (intDigits + fracDigits == 0) return 0.0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // An exponent counts only with at least one digit: "3e" reads 3, with i left on the 'e'.
        if (j > expStart) i = j;
    }
    // from_chars takes no leading '+' and ignores the locale.
    size_t from = start;
    bool negative = false;
    // This index is in range, because at least one digit follows start.
    if (text[from] == '+' || text[from] == '-') {
        negative = text[from] == '-';
        ++from;
    }
    double value = 0.0;
    auto res = std::from_chars(text.data() + from, text.data() + i, value, std::chars_format::general);
    // "1e-400" becomes 0 and "1e400" becomes infinity; the sign is applied afterwards, so "-1e400"
    // gives minus infinity.
    if (res.ec == std::errc::result_out_of_range) {
        // Too large: infinity; too small: zero. Tell them apart by the exponent.
        size_t e = std::string_view(text.data() + from, i - from).find_first_of("eE");
        bool tiny = e != std::string_view::npos && text.substr(from + e + 1, 1) == "-";
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (res.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int64_t TruncateToInteger(double value) {
    if (std::isnan(value)) return 0;
    // This bound is 2^63 as a double. Casting a value at or beyond the int64 range is undefined,
    // so such values are clamped first.
    if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

int64_t TextToInteger(std::string_view text) { return TruncateToInteger(TextToNumber(text)); }

std::string NthField(std::string_view text, std::string_view separator, int64_t n) {
    // With n below 1 or an empty separator, only n == 1 yields anything, namely the whole text.
    // NthField("a:b:c", ":", 2) gives "b", and n = 4 gives "".
    if (n < 1 || separator.empty()) return n == 1 ? std::string(text) : std::string();
    size_t start = 0;
    for (int64_t k = 1; k < n; ++k) {
        size_t sep = text.find(separator, start);
        if (sep == std::string_view::npos) return std::string();
        start = sep + separator.size();
    }
    size_t end = text.find(separator, start);
    // The last field runs to the end of the text.
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string EntryStream::take(size_t n) {
    // A short read sets the flag and returns only the bytes that are left.
    if (n > remaining()) {
        overrun_ = true;
        n = remaining();
    }
    std::string out = data_.substr(pos_, n);
    pos_ += n;
    return out;
}

int32_t EntryStream::readInt32() {
    if (remaining() < 4) {
        overrun_ = true;
        // The rest of the entry is used up, so later reads also find the end.
        pos_ = data_.size();
        return 0;
    }
    uint32_t v = 0;
    // Big-endian: the bytes FF FF FF FE give -2.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    pos_ += 4;
    return static_cast<int32_t>(v);
}

std::string EntryStream::readPString() {
    if (atEnd()) {
        overrun_ = true;
        return std::string();
    }
    // The length byte is read unsigned, so lengths from 128 to 255 do not turn negative.
    size_t n = static_cast<uint8_t>(data_[pos_++]);
    return take(n);
}

std::string EntryStream::readBlock() {
    int64_t n = readInt32();
    if (n > static_cast<int64_t>(remaining())) overrun_ = true;
    // A negative n reads nothing; an n larger than what is left takes the rest of the entry.
    return take(static_cast<size_t>(boundCount(n, 1)));
}

std::string EntryStream::readEncipheredPString() {
    return Enigma::nDecode(readPString(), Enigma::ContentKey());
}

double EntryStream::readEncipheredDecimal() { return TextToNumber(readEncipheredPString()); }

int64_t EntryStream::boundCount(int64_t count, size_t minUnitBytes) const {
    if (count <= 0) return 0;
    if (minUnitBytes == 0) return count;
    // For example, 10 bytes left with 3-byte units allow at most 3.
    int64_t most = static_cast<int64_t>(remaining() / minUnitBytes);
    return count < most ? count : most;
}

int64_t EntryStream::boundCount(int64_t count, size_t minUnitBytes, int64_t ceiling) const {
    const int64_t n = boundCount(count, minUnitBytes);
    return n < ceiling ? n : ceiling;
}

void EntryStream::skipPStrings(int64_t n) {
    // No deciphering: only the length bytes matter.
    for (int64_t i = 0; i < n && !atEnd(); ++i) {
        const size_t length = static_cast<uint8_t>(data_[pos_++]);
        if (length > remaining()) overrun_ = true;
        // A length past the end moves the cursor to the end and flags the stream.
        pos_ += length < remaining() ? length : remaining();
    }
}

namespace {

// The values of a list whose count was just read, each read by `readOne`.
template <typename T, typename ReadOne>
std::vector<T> readList(EntryStream& s, int64_t stored, ReadOne readOne) {
    // Every item takes at least one byte: the list ends with the entry.
    const int64_t n = s.boundCount(stored, 1);
    // With a stored count of 100000 and 200000 bytes left, 65536 values are kept and 34464
    // PStrings are read over.
    const int64_t kept = n < kMaxListValues ? n : kMaxListValues;
    std::vector<T> values;
    values.reserve(static_cast<size_t>(kept));
    for (int64_t i = 0; i < kept && !s.atEnd(); ++i) values.push_back(readOne());
    // readOne reaching the end early leaves fewer values than kept, which marks the stream
    // overrun.
    if (static_cast<int64_t>(values.size()) < kept) s.markOverrun();
    s.skipPStrings(n - kept);
    return values;
}

} // namespace

std::vector<int64_t> EntryStream::readIntegers(int64_t count) {
    return readList<int64_t>(*this, count, [this] { return TruncateToInteger(readEncipheredDecimal()); });
}

std::vector<std::string> EntryStream::readStrings(int64_t count) {
    return readList<std::string>(*this, count, [this] { return readEncipheredPString(); });
}

// The count is itself an enciphered decimal, truncated; a negative or non-numeric count gives an
// empty list.
std::vector<int64_t> EntryStream::readIntegerList() { return readIntegers(TruncateToInteger(readEncipheredDecimal())); }

std::vector<std::string> EntryStream::readStringList() { return readStrings(TruncateToInteger(readEncipheredDecimal())); }

std::optional<EntryStream> OpenEntry(const platform::VolumeEntry& entry) {
    if (!entry.exists() || entry.isFolder()) return std::nullopt;
    auto data = entry.read();
    if (!data) return std::nullopt;
    return EntryStream(std::move(*data));
}

void PadToDeclaredSize(std::vector<int64_t>& values, size_t declaredSize) {
    if (values.size() < declaredSize) values.resize(declaredSize, 0);
}

bool ContainerHeader::isKind(std::string_view k) const { return platform::EqualsCI(kind(), k); }

// Any password text other than "no" in some letter case counts as a password.
bool ContainerHeader::hasPassword() const { return !platform::EqualsCI(password, "no"); }

bool ContainerHeader::enigma() const { return platform::EqualsCI(NthField(description, ":", 3), "enigma"); }

std::optional<ContainerHeader> ReadContainerHeader(const platform::VolumeEntry& entry) {
    auto stream = OpenEntry(entry);
    if (!stream) return std::nullopt;
    ContainerHeader h;
    // The description comes first and the password second; swapping these reads would mix up the
    // fields.
    h.description = stream->readEncipheredPString();
    h.password = stream->readEncipheredPString();
    return h;
}

namespace {

// Appends text with CR LF and lone CR turned into LF.
void appendUnified(std::string& out, std::string_view text, bool& changed) {
    std::string unified;
    // A positive result from gUnifyCRLF sets changed.
    if (Globals::gUnifyCRLF(std::string(text), unified) > 0) changed = true;
    out += unified;
}

} // namespace

std::string UnifyRunLineEnds(std::string_view data, bool& changed) {
    changed = false;
    // With no CR anywhere, the data is returned as it is and changed stays false.
    if (data.find('\r') == std::string_view::npos) return std::string(data);
    // A record: 9 bytes of flags, size and colour, the font name and its
    // NUL, the text and its NUL.
    constexpr size_t kFixed = 9;
    std::string out;
    out.reserve(data.size());
    size_t pos = 0;
    while (pos < data.size()) {
        // Nine bytes or fewer cannot hold a whole record; they are copied untouched.
        if (data.size() - pos <= kFixed) {
            out.append(data.substr(pos));
            break;
        }
        // The search for the font name's NUL starts after the fixed bytes, so a zero byte among
        // the flags, size or colour is not taken as its end.
        size_t fontEnd = data.find('\0', pos + kFixed);
        if (fontEnd == std::string_view::npos) {
            out.append(data.substr(pos));
            break;
        }
        out.append(data.substr(pos, fontEnd + 1 - pos));
        size_t textStart = fontEnd + 1;
        size_t textEnd = data.find('\0', textStart);
        if (textEnd == std::string_view::npos) {
            // The last text without its NUL: unify what there is.
            appendUnified(out, data.substr(textStart), changed);
            break;
        }
        appendUnified(out, data.substr(textStart, textEnd - textStart), changed);
        // substr left out the text's NUL, so it is put back here.
        out.push_back('\0');
        pos = textEnd + 1;
    }
    return out;
}

} // namespace docshared
