#pragma once

// What users do between installations, done the way the application does it on each one: an
// invite read by the other library, the connection handshake, the peers and books each sees.

#include "support/installation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::scenarios {

// Asks `condition` every 50 ms until it holds or `timeout` has passed; answers the last result.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = std::chrono::seconds(15));

// `from` opens the invite of `to` and connects: the handshake on `to`'s listener, then `from`
// saves `to` with what it answered (as the invite acceptance screen does). Answers `from`'s id
// for `to`.
std::int64_t connectOverNetwork(const Installation& from, const Installation& to);
// The same when `to` cannot be reached directly: `from` saves `to` with the relay mailbox the
// invite names and leaves its connection request there. Answers `from`'s id for `to`.
std::int64_t connectThroughRelay(const Installation& from, const Installation& to);

// `on`'s saved peer named `name` (its record of the local API); an empty object when there is
// none.
Json peerNamed(const Installation& on, const std::string& name);
std::int64_t peerIdOf(const Installation& on, const std::string& name);
// `on` accepts the waiting connection of `name` (the connections tab's accept).
void approveConnection(const Installation& on, const std::string& name);

// A book `on` owns, with one available copy; answers its id.
std::int64_t addBookWithCopy(const Installation& on, const std::string& title,
                             const std::string& isbn);
Json copiesOf(const Installation& on, std::int64_t bookId);
// The request `on` holds (received or sent) for the book titled `title`; null when none.
Json requestFor(const Installation& on, const std::string& direction, const std::string& title);
// The copies `on` borrowed (the borrowed tab's list).
Json borrowedOn(const Installation& on);
// `on`'s loans with this status ("active", "returned"), as the lent tab reads them.
Json loansOn(const Installation& on, const std::string& status);

// The rows a query reads from `on`'s database, each column as text (none for NULL): what its
// core stored where the local API shows nothing of it.
using TextRow = std::vector<std::optional<std::string>>;
std::vector<TextRow> queryRows(const Installation& on, const std::string& sql);
// Runs `sql` on `on`'s database (running or not): a state the local API cannot make, such as one
// an older core left.
void execSql(const Installation& on, const std::string& sql);

// A scenario's hub and installations; a failing scenario prints every installation's log.
class Scenario : public ::testing::Test
{
protected:
    void TearDown() override;

    Installation& add(const std::string& name, InstallationOptions options);

    ScenarioHub hub;
    std::vector<std::unique_ptr<Installation>> installations;
};

} // namespace vellumora::scenarios
