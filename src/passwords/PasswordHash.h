#pragma once

#include <QString>

namespace quorrin::accounts {

// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str format), never in the
// clear. A password is compared exactly, letter case included.
namespace PasswordHash {

QString hash(const QString& password); // throws std::runtime_error when memory runs out
bool verify(const QString& storedHash, const QString& password);

// A hash of no account's password, made on the first call: checking a name that does not exist
// against it costs what checking one that does costs, so the answer's timing does not tell which
// names exist. The login makes it before it is shown, so that the first attempt costs the same too.
const QString& decoyHash();
bool decoyHashIsMade();

} // namespace PasswordHash
} // namespace quorrin::accounts
