#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Published catalogues (publish replaces the whole list) and the owner's view statistics.
void installCatalogRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
