#pragma once

#include "core/base/core_error.h"

namespace vellumora::core::store {

// Failures of a write that name what went wrong, so the local API can answer 404 or 409 where the
// bridge simply passes the message on. A plain CoreError from a repository means invalid input.

// The record addressed, or one the input refers to, does not exist.
class MissingRecord : public CoreError
{
public:
    using CoreError::CoreError;
};

// The change contradicts the stored state (a copy already on loan, a loan already returned...).
class RecordConflict : public CoreError
{
public:
    using CoreError::CoreError;
};

} // namespace vellumora::core::store
