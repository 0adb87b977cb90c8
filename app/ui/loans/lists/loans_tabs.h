#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vellumora {

// Which tabs the loans screen has under the module switches, which one opens first, and the
// status filters the route asks for.
class LoansTabs
{
public:
    struct Switches
    {
        bool networkDiscovery = false;
        bool remoteReachable = false;
        // This library is registered in the hub directory.
        bool hubRegistered = false;
        bool canLend = false;
        bool canBorrow = false;
        bool connectionValidation = false;
    };

    // "requests", "lent", "borrowed", in that order, those that exist; empty: none.
    static QStringList mainTabs(const Switches& s);
    // "received", "sent", "connections", those that exist (at least one while the requests tab
    // exists).
    static QStringList requestTabs(const Switches& s);
    // The index `tab` opens in `tabs`: the lent or borrowed tab when asked for and it exists,
    // else the first.
    static int initialIndex(const QStringList& tabs, const std::optional<QString>& tab);
    // The lent tab's first filter: "active", "overdue" or "returned" as asked, else "all".
    static QString lentFilter(const std::optional<QString>& status);
    // The borrowed tab's: "active" or "overdue" as asked, else "all".
    static QString borrowedFilter(const std::optional<QString>& status);
};

} // namespace vellumora
