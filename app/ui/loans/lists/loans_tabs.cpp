/*
 * Turns the module switches and the route's optional arguments into tab names, a starting index
 * and filter names. All functions are pure: they keep no state and replace what they don't
 * recognise with a default.
 */
#include "ui/loans/lists/loans_tabs.h"

namespace vellumora {

QStringList LoansTabs::mainTabs(const Switches& s)
{
    QStringList tabs;
    // One way of being reached is enough; with none, the requests tab is left out even when
    // lending is on.
    const bool reachable = s.networkDiscovery || s.remoteReachable || s.hubRegistered;
    if (reachable && (s.canLend || s.canBorrow || s.connectionValidation))
        tabs << QStringLiteral("requests");
    if (s.canLend)
        tabs << QStringLiteral("lent");
    if (s.canBorrow)
        tabs << QStringLiteral("borrowed");
    return tabs;
}

QStringList LoansTabs::requestTabs(const Switches& s)
{
    QStringList tabs;
    if (s.canLend)
        tabs << QStringLiteral("received");
    if (s.canBorrow)
        tabs << QStringLiteral("sent");
    if (s.connectionValidation)
        tabs << QStringLiteral("connections");
    return tabs;
}

int LoansTabs::initialIndex(const QStringList& tabs, const std::optional<QString>& tab)
{
    // An absent tab compares unequal and yields 0. With the tabs requests and lent, "lent" gives
    // 1, while "borrowed" is not found, gives -1 and is raised to 0.
    if (tab == QLatin1String("lent") || tab == QLatin1String("borrowed"))
        return std::max<int>(0, int(tabs.indexOf(*tab)));
    return 0;
}

QString LoansTabs::lentFilter(const std::optional<QString>& status)
{
    if (status == QLatin1String("active") || status == QLatin1String("overdue") ||
        status == QLatin1String("returned"))
        return *status;
    return QStringLiteral("all");
}

QString LoansTabs::borrowedFilter(const std::optional<QString>& status)
{
    if (status == QLatin1String("active") || status == QLatin1String("overdue"))
        return *status;
    return QStringLiteral("all");
}

} // namespace vellumora
