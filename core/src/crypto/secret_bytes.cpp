#include "core/crypto/secret_bytes.h"

#include "core/crypto/sodium_support.h"

#include <sodium.h>

#include <new>

namespace vellumora::core::crypto {

SecretBytes::SecretBytes(std::size_t size) : size_(size)
{
    ensureSodium();
    data_ = static_cast<std::uint8_t*>(sodium_malloc(size));
    if (!data_)
        throw std::bad_alloc();
}

SecretBytes::~SecretBytes()
{
    if (data_) {
        sodium_memzero(data_, size_);
        sodium_free(data_);
    }
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept : data_(other.data_), size_(other.size_)
{
    other.data_ = nullptr;
    other.size_ = 0;
}

} // namespace vellumora::core::crypto
