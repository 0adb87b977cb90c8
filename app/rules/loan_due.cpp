/*
 * Compares whole days, and a due date that cannot be read gives false.
 */
#include "rules/loan_due.h"

#include "utils/locale/date_format.h"

namespace vellumora {

bool LoanDue::isOverdue(QStringView dueDate, QDate today)
{
    const auto due = DateFormat::localDay(dueDate);
    return due && *due < today;
}

} // namespace vellumora
