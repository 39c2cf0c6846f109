#include "passwords/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace quorrin::accounts::PasswordHash {

namespace {
void initialise() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// Interactive limits: a login stays quick on a branch workstation while guessing stays expensive.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
} // namespace

QString hash(const QString& password) {
    initialise();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), std::size_t(utf8.size()), OpsLimit, MemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& password) {
    initialise();
    const QByteArray stored = storedHash.toLatin1();
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), std::size_t(utf8.size())) == 0;
}

namespace {
bool& decoyMade() {
    static bool made = false;
    return made;
}
} // namespace

const QString& decoyHash() {
    static const QString decoy = [] {
        QString made = hash(QStringLiteral("quorrin-no-such-account"));
        decoyMade() = true;
        return made;
    }();
    return decoy;
}

bool decoyHashIsMade() {
    return decoyMade();
}

} // namespace quorrin::accounts::PasswordHash
