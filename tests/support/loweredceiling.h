#pragma once
// The document-text ceiling lowered for a scope, so that small documents
// reach it; restored when the scope ends.
#include <cstddef>

#include "docshared/documenttext.h"

namespace testsupport {

struct LoweredCeiling {
    explicit LoweredCeiling(std::size_t bytes) { docshared::setDocumentTextCeilingOverride(bytes); }
    ~LoweredCeiling() { docshared::setDocumentTextCeilingOverride(0); }
    LoweredCeiling(const LoweredCeiling&) = delete;
    LoweredCeiling& operator=(const LoweredCeiling&) = delete;
};

} // namespace testsupport
