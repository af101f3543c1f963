// Secrets in memory: a typed password is overwritten where it was held
// once it has been used, so that no copy of it stays behind in memory that
// goes back to the allocator.
//
// Only memory that the holder owns alone can be overwritten: a QString or
// QByteArray that shares its characters with another value is let go
// without touching them (the last holder wipes them).
#pragma once

#include <QByteArray>
#include <QString>

#include <string.h>  // explicit_bzero: a write the compiler may not drop

#include <string>

namespace platform {

// Overwrites every byte of the value's buffer, its spare capacity included,
// and leaves the value empty.
template <typename Char>
void WipeSecret(std::basic_string<Char>& secret) {
    // The whole buffer becomes part of the value first, so that every byte
    // that earlier contents may have left in it is written.
    secret.resize(secret.capacity());
    explicit_bzero(secret.data(), secret.size() * sizeof(Char));
    secret.clear();
}
void WipeSecret(QString& secret);
void WipeSecret(QByteArray& secret);

// The UTF-8 bytes of a secret, made without leaving a copy behind.
std::string SecretUtf8(const QString& secret);

// Wipes the text it guards when the scope ends, however it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& secret) : m_secret(secret) {}
    ~WipeOnExit() { WipeSecret(m_secret); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& m_secret;
};

}  // namespace platform
