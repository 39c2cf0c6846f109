#pragma once

#include <QString>

namespace quorrin::accounts {

// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str format), never in the
// clear. A password is compared exactly, letter case included.
namespace PasswordHash {

QString hash(const QString& password); // throws std::runtime_error when memory runs out
bool verify(const QString& storedHash, const QString& password);

} // namespace PasswordHash
} // namespace quorrin::accounts
