#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// Which outside search sources are on ("inventaire", "openlibrary", "bnf", "google_books") and for
// which of them the user stored an API key. The keys themselves stay sealed in the core: the
// interface only learns that one is stored.
VL_RECORD(CoreSearchSettings, (OrderedMap<bool>, enabledSources), (OrderedMap<bool>, apiKeysStored))

// An item of the library change stream: this library's catalogue changed (a book or a copy was
// added, changed or removed, by whoever wrote it: the local API, a linked device, a restore).
// `watermark` is the change watermark right after (LatestUserDataChangeAtFfi), so that a
// subscriber that already shows that state can let the item go.
VL_RECORD(CoreLibraryChangedEvent, (std::optional<std::string>, watermark))

} // namespace vellumora::protocol
