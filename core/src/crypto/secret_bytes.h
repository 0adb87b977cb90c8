#pragma once

#include <cstddef>
#include <cstdint>

namespace vellumora::core::crypto {

// A fixed-size buffer for secret keys: guarded, locked memory from libsodium, wiped with
// sodium_memzero when it goes away. Not copyable, so a secret has exactly one home.
class SecretBytes
{
public:
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&&) = delete;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace vellumora::core::crypto
