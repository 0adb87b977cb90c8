#include "src/native/call_frame.h"

#include <cstdio>

namespace vellumora::native {

namespace {
std::string hexBytes(const Message& raw)
{
    std::string out;
    out.reserve(raw.size() * 3);
    char buf[4];
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02x" : "%02x", raw[i]);
        out += buf;
    }
    return out;
}
} // namespace

void readReplyAction(wire::Reader& reader, const Message& raw, bool hasErrorDecoder)
{
    const std::uint8_t action = reader.byte();
    switch (action) {
    case 0:
        return;
    case 1:
        if (!hasErrorDecoder)
            throw std::runtime_error(
                "An error reply arrived but this call has no error decoder; raw reply: [" +
                hexBytes(raw) + "]");
        throw CoreErrorReply(protocol::decode<std::string>(reader));
    case 2:
        throw StreamClosedSignal();
    case 3:
        throw CoreFailure(protocol::decode<std::string>(reader));
    default:
        throw std::runtime_error("Unsupported message (action=" + std::to_string(action) + ")");
    }
}

} // namespace vellumora::native
