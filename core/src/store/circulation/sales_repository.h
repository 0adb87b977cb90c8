#pragma once

#include "core/base/core_error.h"
#include "core/store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::core::store {

struct SaleRecord
{
    std::int64_t id = 0;
    std::optional<std::int64_t> copyId;
    std::optional<std::int64_t> bookId;
    std::optional<std::int64_t> contactId;
    double salePrice = 0;
    std::optional<std::string> notes;
    std::string soldAt;
};

struct SalesStatistics
{
    std::int64_t salesCount = 0;
    double totalRevenue = 0;
    double averagePrice = 0;
};

// Why a sale was not recorded: the copy or the buyer does not exist (`missing`), or the copy
// cannot be sold in its present state.
class SaleRefused : public CoreError
{
public:
    SaleRefused(bool missingRecord, const std::string& message)
        : CoreError(message), missing(missingRecord)
    {
    }
    bool missing;
};

// The sales of copies. Recording a sale marks the copy "sold" in the same transaction; a copy
// that is sold already, borrowed from someone else or out on loan cannot be sold.
class SalesRepository
{
public:
    explicit SalesRepository(Database& db) : db_(db) {}

    // `saleDay` ("YYYY-MM-DD", checked by the caller) dates a sale made on an earlier day; a
    // sale of today, or without a day, is stamped with the current time.
    SaleRecord record(std::int64_t copyId, double salePrice, std::optional<std::int64_t> contactId,
                      std::optional<std::string> notes,
                      std::optional<std::string> saleDay = std::nullopt);
    SalesStatistics statistics() const;

private:
    Database& db_;
};

} // namespace vellumora::core::store
