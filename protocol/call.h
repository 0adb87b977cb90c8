#pragma once

// A bridge call is declared once as a type: its function id, its result and its arguments in wire
// order. The application encodes the arguments and decodes the result from the declaration; the
// core decodes the arguments and encodes the result from the same one.
//
//   struct GetBookById : Call<CallId::getBookById, CoreBook, std::int32_t> {};
//   struct SubscribeRelayNudges : StreamCall<CallId::subscribeRelayNudges, CoreNudgeEvent> {};

#include "protocol/call_ids.h"
#include "protocol/codec.h"

#include <tuple>

namespace vellumora::protocol {

template <CallId Id, class Result, class... Args> struct Call
{
    static constexpr CallId id = Id;
    static constexpr std::int32_t functionId = static_cast<std::int32_t>(Id);
    using result_type = Result;
    using args_type = std::tuple<Args...>;
    // Error replies carry the core's message as a text; the few calls without an error decoder say
    // so.
    static constexpr bool hasErrorDecoder = true;
    static constexpr bool isStream = false;
};

// The argument of a stream call: the decimal number of the stream's own reply port, as a text.
struct StreamSinkPort
{
    std::int64_t port = 0;
    bool operator==(const StreamSinkPort&) const = default;
};

template <> struct Codec<StreamSinkPort>
{
    static void encode(wire::Writer& w, const StreamSinkPort& s)
    {
        Codec<std::string>::encode(w, std::to_string(s.port));
    }
    static StreamSinkPort decode(wire::Reader& r)
    {
        const std::string text = Codec<std::string>::decode(r);
        std::size_t used = 0;
        std::int64_t port = 0;
        try {
            port = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (text.empty() || used != text.size())
            throw wire::FormatError("A stream sink is not a port number: " + text);
        return {port};
    }
};

// A call that opens an event stream: its only argument is the sink, its reply is unit, and its
// items are Event records (or a text error) on the sink's port.
template <CallId Id, class Event> struct StreamCall : Call<Id, Unit, StreamSinkPort>
{
    using event_type = Event;
    static constexpr bool isStream = true;
};

} // namespace vellumora::protocol
