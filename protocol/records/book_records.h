#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// A catalogue book as it crosses the bridge; `subjects` holds a JSON array of " > " shelf paths.
VL_RECORD(CoreBook, (std::optional<std::int32_t>, id), (std::string, title),
          (std::optional<std::string>, author), (std::optional<std::string>, isbn),
          (std::optional<std::string>, summary), (std::optional<std::string>, publisher),
          (std::optional<std::int32_t>, publicationYear), (std::optional<std::string>, coverUrl),
          (std::optional<std::string>, largeCoverUrl), (std::optional<std::string>, readingStatus),
          (std::optional<std::int32_t>, shelfPosition), (std::optional<std::int32_t>, userRating),
          (std::optional<std::string>, subjects), (std::optional<std::string>, createdAt),
          (std::optional<std::string>, updatedAt), (std::optional<std::string>, finishedReadingAt),
          (std::optional<std::string>, startedReadingAt), (bool, owned),
          (std::optional<double>, price), (std::optional<std::vector<std::string>>, digitalFormats),
          (bool, isPrivate), (std::optional<std::int32_t>, pageCount),
          (std::optional<std::string>, addedAt),
          (std::optional<std::string>, hubCoverUploadFailedAt))

// The whole catalogue with the library's change watermark read in the same snapshot (none before
// the first change): the watermark, then the books as GetAllBooks sends them.
VL_RECORD(CoreCatalogue, (std::optional<std::string>, watermark), (std::vector<CoreBook>, books))

} // namespace vellumora::protocol

namespace vellumora::protocol {

// Metadata found for an ISBN in the outside catalogues; the year stays a text.
VL_RECORD(CoreBookMetadata, (std::optional<std::string>, title),
          (std::optional<std::string>, author), (std::optional<std::string>, publisher),
          (std::optional<std::string>, publicationYear), (std::optional<std::string>, coverUrl),
          (std::optional<std::string>, summary), (std::optional<std::uint32_t>, pageCount))

// The outcome of a book list import: the HTTP status the local API answers for it and its JSON
// body text (see POST /api/import/file).
VL_RECORD(CoreImportReply, (std::int32_t, status), (std::string, body))

// One cover found for a book; `source` names the catalogue it came from.
VL_RECORD(CoreCoverCandidate, (std::string, url), (std::string, source))

} // namespace vellumora::protocol
