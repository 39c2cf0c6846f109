/*
 * Hashes and verifies passwords with libsodium and prepares one decoy hash for names that have no
 * account. hash() and verify() initialise the library on first use. The decoy lives in a single
 * shared object: one thread makes it, and callers of get() block until it is ready or has failed.
 */
#include "passwords/PasswordHash.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <sodium.h>
#include <stdexcept>
#include <thread>

namespace quorrin::accounts::PasswordHash {

namespace {
// sodium_init returns 0 at first, 1 when already initialised and -1 on failure. The static runs it
// once even when threads race; after a failure each later call throws.
void initialise() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// Interactive limits: a login stays quick on a branch workstation while guessing stays expensive.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// Both limits are written into the hash string, so a change here affects new hashes only; older
// ones are verified with their own.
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
    // The text must fit crypto_pwhash_STRBYTES together with its closing zero, so a length equal
    // to it is refused too.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(), std::size_t(utf8.size())) == 0;
}

namespace {
// The decoy hash, made once on whichever thread asks first; waited for by every other.
class DecoyHash {
public:
    // Never destroyed: a hash still being made when the program ends has somewhere to go.
    static DecoyHash& instance() {
        static DecoyHash* const decoy = new DecoyHash;
        return *decoy;
    }
    void makeSoon() {
        std::call_once(started_, [this] { std::thread([this] { make(); }).detach(); });
    }
    const QString& get() {
        // Does nothing if makeSoon() has already started the work; otherwise the calling thread
        // makes the hash here.
        std::call_once(started_, [this] { make(); });
        std::unique_lock lock(mutex_);
        madeOrFailed_.wait(lock, [this] { return made_ || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        return hash_;
    }
    bool isMade() {
        const std::lock_guard lock(mutex_);
        return made_;
    }

private:
    void make() {
        QString made;
        std::exception_ptr failure;
        try {
            made = hash(QStringLiteral("quorrin-no-such-account"));
        } catch (...) {
            // Kept instead of thrown, since an exception leaving the detached thread would end the
            // program. Each get() rethrows it; the hash is not tried again.
            failure = std::current_exception();
        }
        // Locked only after the slow hashing, so isMade() does not wait for it.
        const std::lock_guard lock(mutex_);
        hash_ = std::move(made);
        failure_ = failure;
        made_ = !failure;
        madeOrFailed_.notify_all();
    }

    std::once_flag started_;
    std::mutex mutex_;
    std::condition_variable madeOrFailed_;
    QString hash_;
    std::exception_ptr failure_;
    bool made_ = false;
};
} // namespace

void makeDecoyHashSoon() {
    DecoyHash::instance().makeSoon();
}

const QString& decoyHash() {
    return DecoyHash::instance().get();
}

bool decoyHashIsMade() {
    return DecoyHash::instance().isMade();
}

} // namespace quorrin::accounts::PasswordHash
