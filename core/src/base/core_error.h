#pragma once

#include <stdexcept>
#include <string>

namespace vellumora::core {

// A failure the core reports to the caller as an error reply (action 1): the message is exactly
// what the application receives. Any other exception that leaves a handler is answered as a failure
// inside the core (action 3).
class CoreError : public std::runtime_error
{
public:
    explicit CoreError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vellumora::core
