#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

class ApiService;

struct BooksDeleted
{
    qint64 deleted = 0;
    // The message of the book that stopped the deletion; the books after it are still there.
    std::optional<QString> failure;
};

// Deletes the books in the given order in one transaction of the core and stops at the first
// that cannot be deleted, keeping the deletions before it: one request for a whole catalogue
// instead of one per book. Bridge mode asks the core's local server. Raises only when the
// request itself fails.
QCoro::Task<BooksDeleted> deleteBooksInOrder(ApiService& api, QList<std::int64_t> bookIds);

} // namespace vellumora
