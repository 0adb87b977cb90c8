#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vellumora::core::crypto {

// Streaming SHA-256 (OpenSSL, which uses the CPU's SHA instructions where there are some: a few
// times faster than a portable one over the tens of megabytes of an archive or a library's copy).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    // Lower-case hexadecimal of the digest.
    std::string finishHex();

    // Lower-case hexadecimal of the digest of `text`.
    static std::string hexOf(std::string_view text);

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace vellumora::core::crypto
