#pragma once

#include "native_lib_app.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vellumora::core {

// Reply action bytes.
enum class ReplyAction : std::uint8_t { Success = 0, Error = 1, StreamClosed = 2, Failure = 3 };

// The application's delivery function, as handed over through the exports.
class ReplyChannel
{
public:
    static void setDelivery(vl_core_deliver_fn deliver);

    // Posts a copy of a message; false when the application refused it (closed or unknown port)
    // or when no delivery function was handed over yet.
    static bool deliver(std::int64_t port, const std::vector<std::uint8_t>& message);
    static bool deliver(std::int64_t port, const std::uint8_t* message, std::int32_t length);
    // Posts a block from malloc without copying it: the application takes it, or it is freed.
    static bool deliverBlock(std::int64_t port, std::uint8_t* block, std::int32_t length);

    // A message holding the action byte and one text (error, failure).
    static std::vector<std::uint8_t> textMessage(ReplyAction action, const std::string& text);
};

} // namespace vellumora::core
