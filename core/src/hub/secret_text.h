#pragma once

#include <sodium.h>

#include <string>
#include <utility>

namespace vellumora::core::hub {

// A credential held as text (write tokens, recovery codes): its bytes are overwritten with zeros
// when it goes away or is moved from. Not copyable, so a credential has one home in the core; the
// copies that must leave it (a reply to the application, a request header) are the caller's.
class SecretText
{
public:
    SecretText() = default;
    explicit SecretText(std::string text) : text_(std::move(text)) {}
    ~SecretText() { wipe(); }
    SecretText(SecretText&& other) noexcept : text_(other.text_) { other.wipe(); }
    SecretText& operator=(SecretText&& other) noexcept
    {
        if (this != &other) {
            wipe();
            text_ = other.text_;
            other.wipe();
        }
        return *this;
    }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;

    const std::string& reveal() const { return text_; }
    bool empty() const { return text_.empty(); }

private:
    // Copying first (not moving) lets the source's bytes, short-string buffer included, be wiped.
    void wipe() noexcept
    {
        if (!text_.empty())
            sodium_memzero(text_.data(), text_.size());
        text_.clear();
    }

    std::string text_;
};

} // namespace vellumora::core::hub
