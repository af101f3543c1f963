#pragma once
// Serialized card documents whose files are small beside what a reader that
// copies what it reads would make of them: pages that all name one long
// title, and one page named over and over beside bytes nothing names.
// Both are well-formed archives in the program's own layout ("ver2").
#include <QByteArray>

#include <cstdint>
#include <string>

namespace testsupport {

// `pages` memo pages whose titles all name one stored text of `titleChars`
// characters "題" (three UTF-8 bytes each; the archive holds it once).
// The page count setting is `pages`. False when the file was not written.
bool WriteSharedTitleCard(const std::string& path, int64_t pages, int64_t titleChars);

// One memo page, titled with `titleChars` characters "題", that the page
// list names `references` times, and a data object of `paddingBytes` bytes
// in the archive's objects that nothing names. The page count setting is
// `references`.
bool WriteRepeatedPageCard(const std::string& path, int64_t references, int64_t titleChars,
                           int64_t paddingBytes);

// The binary keyed archive `archive` with a data object of `bytes` bytes
// added to its objects, which nothing names; empty when it is no archive.
QByteArray WithUnnamedPadding(const QByteArray& archive, int64_t bytes);

} // namespace testsupport
