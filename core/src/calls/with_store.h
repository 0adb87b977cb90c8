#pragma once

#include "core/core_context.h"

#include <utility>

namespace vellumora::core {

// Runs `work` on a `Store` built over the library's database (a repository or a service taking a
// store::Database&); the database stays open until it returns, even if the core re-initialises
// meanwhile.
template <class Store, class F> auto withStore(F&& work)
{
    const auto db = CoreContext::instance().database();
    Store store(*db);
    return std::forward<F>(work)(store);
}

} // namespace vellumora::core
