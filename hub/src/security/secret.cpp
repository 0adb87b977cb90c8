#include "hub/security/secret.h"

#include <sodium.h>

namespace vellumora::hub {

Secret::~Secret()
{
    wipe();
}

Secret::Secret(Secret&& other) noexcept : value_(std::move(other.value_))
{
    other.wipe();
}

Secret& Secret::operator=(Secret&& other) noexcept
{
    if (this != &other) {
        wipe();
        value_ = std::move(other.value_);
        other.wipe();
    }
    return *this;
}

void Secret::wipe()
{
    // Wipe the whole buffer, not only the characters in use.
    value_.resize(value_.capacity());
    sodium_memzero(value_.data(), value_.size());
    value_.clear();
}

} // namespace vellumora::hub
