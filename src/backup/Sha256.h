#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

struct evp_md_ctx_st;

namespace quorrin::app {

// An SHA-256 digest computed piece by piece, through OpenSSL, which uses the processor's SHA
// instructions: a backup of 200 MB is hashed in a tenth of a second rather than in one. `file` names
// what is hashed in the message of the data::DbError it throws when the digest fails.
class Sha256 {
public:
    explicit Sha256(const QString& file);
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();

    void add(QByteArrayView bytes);
    QByteArray hexDigest(); // once, at the end

private:
    struct Free {
        void operator()(evp_md_ctx_st* digest) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> digest_;
    QString file_;
};

} // namespace quorrin::app
