#pragma once

#include "core/store/database.h"

#include <string>

namespace vellumora::core::account {

// The full reset of the library, for the local API and the bridge alike: the whole catalogue,
// then the local account with its two-factor authentication (the application forgets its lock
// at the same time, and a first lock password after the reset makes a new account). Answers the
// reset's message.
std::string fullReset(store::Database& db);

} // namespace vellumora::core::account
