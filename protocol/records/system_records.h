#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// Which outside search sources are on ("inventaire", "openlibrary", "bnf", "google_books") and for
// which of them the user stored an API key. The keys themselves stay sealed in the core: the
// interface only learns that one is stored.
VL_RECORD(CoreSearchSettings, (OrderedMap<bool>, enabledSources), (OrderedMap<bool>, apiKeysStored))

} // namespace vellumora::protocol
