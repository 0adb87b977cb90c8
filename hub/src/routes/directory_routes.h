#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Registration, update, recovery and purge of a library; its profile and configuration; the
// public listing.
void installDirectoryRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
