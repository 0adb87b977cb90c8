#include "core/crypto/sha256.h"

#include "core/base/core_error.h"
#include "core/crypto/sodium_support.h"

#include <openssl/evp.h>

namespace vellumora::core::crypto {

struct Sha256::Context
{
    EVP_MD_CTX* ctx = nullptr;
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    context_->ctx = EVP_MD_CTX_new();
    if (!context_->ctx || EVP_DigestInit_ex(context_->ctx, EVP_sha256(), nullptr) != 1)
        throw CoreError("SHA-256 is not available");
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(context_->ctx);
}

void Sha256::update(const void* data, std::size_t size)
{
    if (EVP_DigestUpdate(context_->ctx, data, size) != 1)
        throw CoreError("SHA-256 failed");
}

std::string Sha256::finishHex()
{
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->ctx, digest, &length) != 1)
        throw CoreError("SHA-256 failed");
    return toHex(digest, length);
}

std::string Sha256::hexOf(std::string_view text)
{
    Sha256 digest;
    digest.update(text.data(), text.size());
    return digest.finishHex();
}

} // namespace vellumora::core::crypto
