#pragma once

#include <QString>

namespace quorrin::accounts {

// Passwords are kept only as Argon2id hashes (libsodium's crypto_pwhash_str format), never in the
// clear. A password is compared exactly, letter case included.
namespace PasswordHash {

QString hash(const QString& password); // throws std::runtime_error when memory runs out
bool verify(const QString& storedHash, const QString& password);

// A hash of no account's password: checking a name that does not exist against it costs what checking
// one that does costs, so the answer's timing does not tell which names exist. It is made once, on a
// worker thread from makeDecoyHashSoon() (the login asks for it as it opens, so that its window never
// waits for the hash), or at the first call of decoyHash(), which waits for it. A login waits for it
// before any name is looked up, so that the first attempt costs the same for every name too.
void makeDecoyHashSoon();
const QString& decoyHash();
bool decoyHashIsMade();

} // namespace PasswordHash
} // namespace quorrin::accounts
