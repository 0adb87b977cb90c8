#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Follows between libraries: asking, unfollowing, the three lists, the followed library's
// decision (approve, reject, block) and the contact texts it seals for its followers.
void installFollowRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
