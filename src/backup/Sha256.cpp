/*
 * Drives one OpenSSL digest context from construction through any number of add calls to
 * hexDigest, turning a failed step into an exception.
 */
#include "backup/Sha256.h"

#include "data/DbError.h"

#include <openssl/evp.h>

namespace quorrin::app {

using namespace Qt::StringLiterals;

namespace {
[[noreturn]] void cannotDigest(const QString& file) {
    throw data::DbError(data::ErrorNumber::Unspecified, u"无法计算文件“%1”的校验和。"_s.arg(file));
}
} // namespace

void Sha256::Free::operator()(evp_md_ctx_st* digest) const {
    EVP_MD_CTX_free(digest);
}

Sha256::Sha256(const QString& file) : digest_(EVP_MD_CTX_new()), file_(file) {
    // The context is null when its allocation failed, so that is tested before the init call uses
    // it.
    if (!digest_ || EVP_DigestInit_ex(digest_.get(), EVP_sha256(), nullptr) != 1)
        cannotDigest(file_);
}

Sha256::~Sha256() = default;

void Sha256::add(QByteArrayView bytes) {
    if (EVP_DigestUpdate(digest_.get(), bytes.data(), std::size_t(bytes.size())) != 1)
        cannotDigest(file_);
}

QByteArray Sha256::hexDigest() {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest_.get(), bytes, &length) != 1)
        cannotDigest(file_);
    // SHA-256 sets length to 32, so only that part of the buffer is read and becomes 64 lowercase
    // hex characters.
    return QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length)).toHex();
}

} // namespace quorrin::app
