#include "core/account/full_reset.h"

#include "core/account/local_account.h"
#include "core/store/library/library_data.h"

namespace vellumora::core::account {

std::string fullReset(store::Database& db)
{
    store::LibraryData(db).wipe();
    LocalAccount(db).forget();
    return "Library reset: the whole catalogue was deleted";
}

} // namespace vellumora::core::account
