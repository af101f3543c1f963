#pragma once
// Readable test failures for the data editor's rows and model entries.
#include <ostream>

#include "dataeditor/btagfile.h"
#include "dataeditor/wizdmodel.h"

namespace dataeditor {

inline void PrintTo(const BtagRow& r, std::ostream* os) { *os << r.text << "|" << r.marker; }
inline void PrintTo(const WizdRow& r, std::ostream* os) {
    *os << r.link << r.mark << "=" << r.text << (r.body.empty() ? "" : "/") << r.body;
}
inline void PrintTo(const WizdQuestion& q, std::ostream* os) {
    *os << q.quest << ":";
    for (const WizdAnswer& a : q.answers) *os << " " << a.disp << "/" << a.ans;
}

} // namespace dataeditor
