#pragma once

#include "services/api/api_response.h"

#include <nlohmann/json.hpp>

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// The borrow requests exchanged with one library, by ISBN (a book without one is in no set), and
// what a book's borrow control shows: asked for and waiting, borrowed, on loan (lent to that
// library, or refused because it is out), or free to ask for.
class PeerBorrowState
{
public:
    enum class Control { Pending, ActiveBorrow, OnLoan, Borrow, Unavailable };

    // The control as the list row and the detail sheet show it.
    struct Label
    {
        QString rowKey;
        QString sheetKey;
        // A Material icon name: an hourglass, exchange arrows or a "blocked" sign.
        QString sheetIcon;
        bool enabled = false;
    };

    // What one answer to a borrow request means.
    struct Outcome
    {
        // The snack bar's translation key.
        QString messageKey;
        bool error = false;
    };

    // Takes the requests of `peerUrl` from the lists of sent and received requests (a list each;
    // none counts as empty). False, with the sets unchanged, when either is not a list.
    bool load(const nlohmann::ordered_json& outgoing, const nlohmann::ordered_json& incoming,
              const QString& peerUrl);

    bool isPending(const QString& isbn) const { return pending_.contains(isbn); }
    bool isActive(const QString& isbn) const { return active_.contains(isbn); }
    bool isLending(const QString& isbn) const { return lending_.contains(isbn); }

    // Owned, in no set, and copies not counted as 0 (absent or negative count as available).
    bool canBorrow(const QString& isbn, bool owned, std::optional<std::int64_t> copies) const;
    Control controlFor(const QString& isbn, std::optional<std::int64_t> copies) const;
    Label labelFor(const QString& isbn, bool owned, std::optional<std::int64_t> copies) const;

    // A request is sent: the book shows as waiting at once.
    void markSent(const QString& isbn);
    // The answer to it (none: it failed), and the sets after it.
    Outcome settle(const QString& isbn, const std::optional<ApiResponse>& answer);

private:
    QSet<QString> pending_;
    QSet<QString> active_;
    QSet<QString> lending_;
};

} // namespace vellumora
