#include "platform/secret.h"

namespace platform {

namespace {

// Overwrites the whole allocation of a Qt string or byte array that holds it
// alone: the space before its first unit (left by removing from the front),
// its units, and the spare capacity after them. The value keeps its
// overwritten buffer; a shared one it lets go.
template <typename Text>
void wipeOwnBuffer(Text& secret) {
    auto& d = secret.data_ptr();
    if (d.isShared()) {  // static and shared data are not this value's to write
        secret.clear();
        return;
    }
    auto* first = d.data() - d.freeSpaceAtBegin();
    const qsizetype units = d.freeSpaceAtBegin() + d.size + d.freeSpaceAtEnd();
    explicit_bzero(first, size_t(units) * sizeof(*first));
    secret.truncate(0);
}

}  // namespace

void WipeSecret(QString& secret) { wipeOwnBuffer(secret); }

void WipeSecret(QByteArray& secret) { wipeOwnBuffer(secret); }

std::string SecretUtf8(const QString& secret) {
    QByteArray utf8 = secret.toUtf8();
    std::string out(utf8.constData(), size_t(utf8.size()));
    WipeSecret(utf8);
    return out;
}

}  // namespace platform
