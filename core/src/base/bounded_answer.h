#pragma once

#include "core/base/httplib_config.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace vellumora::core {

using AnswerClock = std::chrono::steady_clock;

// An answer read from another machine (a peer, a device, a relay, a hub, a catalogue) within two
// bounds: reading stops as soon as the body would pass `maxBytes`, so a peer that sends gigabytes
// costs no more memory than the bound; and the whole exchange (connecting, sending, the headers
// and the body) ends at a deadline, so a peer that trickles a byte at a time cannot hold the
// caller longer than that, however short its silences. The connection is given up when either
// bound is passed, and what came of the body is dropped.
struct BoundedAnswer
{
    // The status and headers (the body is in `body`); an error when the request failed or was
    // cut off.
    httplib::Result result{nullptr, httplib::Error::Canceled};
    std::string body;
    // Set when the body passed the bound.
    bool tooLarge = false;
    // Set when the deadline passed before the answer was whole.
    bool late = false;

    bool ok() const { return !tooLarge && !late && static_cast<bool>(result); }
};

// Sends `request` through `client` (which keeps its own connect and silence time-outs; the connect
// time-out should not be longer than the deadline leaves). A response handler the request carries
// still decides whether the body is read, and a content receiver it carries takes the body as it
// arrives (within the same bounds) instead of `body`; the request is left as it was given.
BoundedAnswer boundedSend(httplib::Client& client, httplib::Request& request, std::size_t maxBytes,
                          AnswerClock::time_point deadline);

BoundedAnswer boundedGet(httplib::Client& client, const std::string& path,
                         const httplib::Headers& headers, std::size_t maxBytes,
                         AnswerClock::time_point deadline);
BoundedAnswer boundedPost(httplib::Client& client, const std::string& path,
                          const httplib::Headers& headers, const std::string& body,
                          const std::string& contentType, std::size_t maxBytes,
                          AnswerClock::time_point deadline);

// The deadline `time` from now.
inline AnswerClock::time_point answerDeadline(AnswerClock::duration time)
{
    return AnswerClock::now() + time;
}

} // namespace vellumora::core
