#pragma once

#include "core/http/request_body.h"
#include "core/store/library/library_repository.h"

namespace vellumora::core::http {

// The library fields a set-up or configuration body carries, checked: a name that is not blank,
// coordinates on the globe. `nameKey` and `descriptionKey` name the two keys that differ between
// the bodies. HttpFailure 400 for a value of the wrong kind.
store::LibraryChange libraryChange(const RequestBody& body, const char* nameKey,
                                   const char* descriptionKey);

} // namespace vellumora::core::http
