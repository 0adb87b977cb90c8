#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Borrow requests between libraries: the requester creates and cancels, the lender accepts or
// rejects, and each side lists and clears its own closed requests.
void installBorrowRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
