/*
 * Computes the loan figures in one pass, then derives the rate and the mean from its sums.
 */
#include "rules/loan_statistics.h"

#include "utils/locale/date_format.h"

#include <cstdlib>

namespace vellumora {

LoanStatistics LoanStatistics::fromLoans(const QList<Loan>& loans)
{
    LoanStatistics stats;
    stats.total = loans.size();
    std::int64_t returned = 0;
    std::int64_t minutes = 0;
    std::int64_t counted = 0;
    for (const auto& loan : loans) {
        if (!loan.returnDate())
            continue;
        ++returned;
        const auto from = DateFormat::parseLenient(QStringView(loan.loanDate()));
        const auto to = DateFormat::parseLenient(QStringView(*loan.returnDate()));
        // Such a loan still counts as returned, just not in the mean.
        if (!from || !to)
            continue;
        // Each span drops its seconds before summing, so 90 seconds add 1 minute.
        minutes += std::llabs(from->msecsTo(*to) / 60000);
        ++counted;
    }
    stats.active = stats.total - returned;
    if (stats.total > 0 && returned > 0)
        stats.returnRate = static_cast<double>(returned) / static_cast<double>(stats.total) * 100.0;
    // A day has 1440 minutes: 1440 and 2880 over two loans give 1.5 days.
    if (counted > 0)
        stats.averageDurationDays =
            static_cast<double>(minutes) / static_cast<double>(counted) / 1440.0;
    return stats;
}

} // namespace vellumora
