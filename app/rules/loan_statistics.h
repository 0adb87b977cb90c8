#pragma once

#include "models/contacts/loan.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// The loan figures of the statistics screen.
struct LoanStatistics
{
    std::int64_t total = 0;
    // Loans without a return date.
    std::int64_t active = 0;
    // Returned loans as a percentage of all; none without loans or without returned ones.
    std::optional<double> returnRate;
    // The mean span from loan to return, in days, over the returned loans whose two dates read as
    // dates; none when there is no such loan.
    std::optional<double> averageDurationDays;

    // A loan counts as returned when it has a return date (even an empty one). Spans are whole
    // minutes (truncated, made positive); loans whose dates do not read are left out of the mean.
    static LoanStatistics fromLoans(const QList<Loan>& loans);
};

} // namespace vellumora
