#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Relay mailboxes for libraries that cannot be reached directly: creation, deposit with the
// mailbox's write token, and reading, acknowledging and deleting with its read token.
void installRelayRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
