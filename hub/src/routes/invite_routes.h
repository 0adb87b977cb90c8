#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Short invite links: POST /api/invite stores a payload behind a code and answers the short link;
// GET /i/<code> and GET /invite?d=… serve the page that hands the invite to the application.
void installInviteRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
