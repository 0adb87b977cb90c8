#pragma once

#include <httplib.h>

namespace vellumora::hub {

class HubContext;

// Reports from the application's feedback form: stored, answered with the key they are filed
// under.
void installFeedbackRoutes(httplib::Server& server, HubContext& context);

} // namespace vellumora::hub
