#pragma once

#include "core/base/httplib_config.h"

#include <cstddef>
#include <string>

namespace vellumora::core {

// An answer read from another machine (a peer, a device, a relay) with its body kept to a bound:
// reading stops as soon as the body would pass `maxBytes`, so a peer that sends gigabytes costs
// no more memory than the bound.
struct BoundedAnswer
{
    // The status and headers (the body is in `body`); an error when the request failed or was
    // cut off.
    httplib::Result result;
    std::string body;
    // Set when the body passed the bound; `body` then holds only what came before.
    bool tooLarge = false;

    bool ok() const { return !tooLarge && static_cast<bool>(result); }
};

BoundedAnswer boundedGet(httplib::Client& client, const std::string& path,
                         const httplib::Headers& headers, std::size_t maxBytes);
BoundedAnswer boundedPost(httplib::Client& client, const std::string& path,
                          const httplib::Headers& headers, const std::string& body,
                          const std::string& contentType, std::size_t maxBytes);

} // namespace vellumora::core
