/*
 * Stores relay messages in a table first and gives them to handlers later, so that taking mail off
 * the relay does not depend on a handler being there. keep() writes a page and the read position
 * together; dispatch() clears expired rows, then offers the typed ones to the handlers and deletes
 * those accepted. The handler map is shared by all instances and guarded by g_handlersMutex.
 */
#include "core/relay/relay_inbox.h"

#include "core/relay/relay_mailbox_store.h"
#include "core/store/sql/sql_values.h"

#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace vellumora::core::relay {

namespace {

constexpr auto kUnhandledRetention = std::chrono::hours(24 * 30);

std::mutex g_handlersMutex;
std::map<std::string, RelayInbox::Handler>& handlers()
{
    static auto* map = new std::map<std::string, RelayInbox::Handler>();
    return *map;
}

// Parsing runs without exceptions: invalid JSON comes back as a discarded value, which is not an
// object. So {"type":"a"} gives a, while [1], plain bytes or a numeric type give nothing.
std::optional<std::string> messageType(const std::string& body)
{
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    const auto it = json.find("type");
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

void RelayInbox::setHandler(const std::string& type, Handler handler)
{
    std::lock_guard lock(g_handlersMutex);
    handlers()[type] = std::move(handler);
}

void RelayInbox::clearHandlers()
{
    std::lock_guard lock(g_handlersMutex);
    handlers().clear();
}

std::size_t RelayInbox::keep(const std::string& mailboxId,
                             const std::vector<RelayMessage>& messages)
{
    if (messages.empty())
        return 0;
    return db_.write([&](SQLite::Database& c) {
        std::size_t added = 0;
        std::int64_t last = 0;
        SQLite::Statement insert(c, "INSERT OR IGNORE INTO relay_inbox (mailbox_id, "
                                    "relay_message_id, message_type, body, received_at) "
                                    "VALUES (?, ?, ?, ?, ?)");
        for (const auto& m : messages) {
            insert.bind(1, mailboxId);
            insert.bind(2, m.id);
            store::bindOptional(insert, 3, messageType(m.body));
            insert.bind(4, m.body.data(), static_cast<int>(m.body.size()));
            insert.bind(5, m.receivedAt.empty() ? store::utcNowText() : m.receivedAt);
            // exec() gives the rows changed, which is 0 for a message the table already has: three
            // messages with one known add 2.
            added += static_cast<std::size_t>(insert.exec());
            insert.reset();
            last = std::max(last, m.id);
        }
        // Part of the same write, so the position cannot move past messages whose rows were not
        // stored.
        RelayMailboxStore::markPolledIn(c, mailboxId, last);
        return added;
    });
}

std::size_t RelayInbox::dispatch()
{
    const auto cutoff = store::utcText(std::chrono::system_clock::now() - kUnhandledRetention);
    // Runs before the handler check, so old rows go even while no handler is registered.
    db_.write([&](SQLite::Database& c) {
        SQLite::Statement s(c, "DELETE FROM relay_inbox WHERE received_at < ?");
        s.bind(1, cutoff);
        s.exec();
    });
    std::map<std::string, Handler> current;
    {
        // Handlers run from this copy without the mutex held, so one may call setHandler itself;
        // the change counts from the next dispatch.
        std::lock_guard lock(g_handlersMutex);
        current = handlers();
    }
    if (current.empty())
        return 0;
    const auto waiting = db_.read([](SQLite::Database& c) {
        std::vector<InboxMessage> list;
        SQLite::Statement s(c, "SELECT id, mailbox_id, message_type, body, received_at "
                               "FROM relay_inbox WHERE message_type IS NOT NULL ORDER BY id");
        while (s.executeStep()) {
            const auto* data = static_cast<const char*>(s.getColumn(3).getBlob());
            list.push_back(InboxMessage{
                s.getColumn(0).getInt64(), s.getColumn(1).getString(), store::columnText(s, 2),
                std::string(data, static_cast<std::size_t>(s.getColumn(3).getBytes())),
                s.getColumn(4).getString()});
        }
        return list;
    });
    std::size_t handled = 0;
    for (const auto& message : waiting) {
        const auto it = current.find(*message.type);
        if (it == current.end())
            continue;
        bool done = false;
        try {
            done = it->second(message);
        } catch (const std::exception&) {
            // A message its handler cannot take waits (until the retention) like an unknown one.
        }
        if (!done)
            continue;
        // Removed only after the handler answered true: if the process ends in between, the row is
        // still there and the message is handed over again, so a handler must bear a repeat.
        db_.write([&](SQLite::Database& c) {
            SQLite::Statement s(c, "DELETE FROM relay_inbox WHERE id = ?");
            s.bind(1, message.id);
            s.exec();
        });
        ++handled;
    }
    return handled;
}

std::int64_t RelayInbox::waitingCount() const
{
    // Rows without a type or a handler count too, though dispatch() passes over them.
    return db_.read([](SQLite::Database& c) {
        return c.execAndGet("SELECT count(*) FROM relay_inbox").getInt64();
    });
}

} // namespace vellumora::core::relay
