#include "importer/icaltext.h"

#include <algorithm>
#include <cctype>

#include "docshared/numbertext.h"
#include "foundation/dates.h"

namespace importer::ics {

namespace {
char lowered(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
constexpr int64_t kNumberLimit = 999999;
} // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowered(x) == lowered(y);
           });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t FindNoCase(std::string_view text, std::string_view what) {
    const auto it = std::search(text.begin(), text.end(), what.begin(), what.end(),
                                [](char x, char y) { return lowered(x) == lowered(y); });
    return it == text.end() && !what.empty() ? std::string_view::npos : size_t(it - text.begin());
}

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find(':')); }

std::string_view ValueOf(std::string_view line) {
    const size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

std::string_view Bytes(std::string_view text, size_t first, size_t count) {
    if (first < 1 || first > text.size()) return {};
    return text.substr(first - 1, count);
}

int64_t Number(std::string_view text) {
    return std::clamp<int64_t>(docshared::TextToInteger(text), -kNumberLimit, kNumberLimit);
}

Stamp Stamp::Parse(std::string_view value) {
    Stamp s;
    s.year = Number(Bytes(value, 1, 4));
    s.month = Number(Bytes(value, 5, 2));
    s.day = Number(Bytes(value, 7, 2));
    s.hasTime = value.find('T') != std::string_view::npos;
    s.hour = Number(Bytes(value, 10, 2));
    s.minute = Number(Bytes(value, 12, 2));
    s.second = Number(Bytes(value, 14, 2));
    s.utc = EqualsNoCase(Bytes(value, 16, 1), "Z");
    return s;
}

void NormaliseHour(int64_t& hour, int64_t& year, int64_t& month, int64_t& day) {
    for (; hour > 23; hour -= 24) {
        // A month outside 1 to 12 has no days, so it moves on to a real one.
        if (++day > Globals::gDayCount(year, month)) {
            day = 1;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    for (; hour < 0; hour += 24) {
        if (--day < 1) {
            if (--month < 1 || month > 12) {
                if (month < 1) --year;
                month = 12;
            }
            day = Globals::gDayCount(year, month);
        }
    }
}

} // namespace importer::ics
