#pragma once

#include <QDate>
#include <QStringView>

namespace vellumora {

// The application's one overdue rule for loans and borrowed copies: a copy is late from the day
// after its due date (due today is not late yet). A due date that is empty or no date is never
// late.
class LoanDue
{
public:
    static bool isOverdue(QStringView dueDate, QDate today);
};

} // namespace vellumora
