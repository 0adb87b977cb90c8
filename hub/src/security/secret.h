#pragma once

#include <string>

namespace vellumora::hub {

// A credential in memory: its bytes are wiped when it goes away, and it has no implicit
// conversion or stream output, so it cannot slip into a log line by accident.
class Secret
{
public:
    Secret() = default;
    explicit Secret(std::string value) : value_(std::move(value)) {}
    ~Secret();
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;

    const std::string& reveal() const { return value_; }
    bool empty() const { return value_.empty(); }

private:
    void wipe();

    std::string value_;
};

} // namespace vellumora::hub
