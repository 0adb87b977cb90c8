#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// Which outside search sources are on ("inventaire", "openlibrary", "bnf", "google_books") and the
// API keys the user stored for them.
VL_RECORD(CoreSearchSettings, (OrderedMap<bool>, enabledSources),
          (OrderedMap<std::string>, apiKeys))

inline bool isSecretField(const CoreSearchSettings*, std::string_view field)
{
    return field == "apiKeys";
}

} // namespace vellumora::protocol
