/*
 * Walks two installations through pairing over their HTTP API, then syncs them or copies a whole
 * library, and adds small helpers for the books, borrowers and loans such scenarios compare. A
 * pairing runs in a fixed order: one side offers a code, the other joins with it, the check codes
 * are compared and both sides confirm. Each side has its own id for the pairing, and later calls
 * must use the id of the installation they are sent to. A failed request throws, because the next
 * step needs values from its reply.
 */
#include "support/linked_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace vellumora::scenarios {

namespace {

// Throws instead of recording an expectation, so the remaining steps of a helper are skipped after
// a refusal. Any status from 200 to 299 passes, and the message carries the reply for the test
// output.
Json required(const Reply& reply, const std::string& what)
{
    if (reply.status / 100 != 2)
        throw std::runtime_error(what + " failed (" + std::to_string(reply.status) +
                                 "): " + reply.body.dump());
    return reply.body;
}

// The only waiting pairing `on` lists (linked devices, or those paired for a copy).
Json onlyPairing(const Installation& on, const std::string& query)
{
    const auto devices = required(on.get("/api/devices" + query), "the devices of " + on.name())
                             .value("devices", Json::array());
    // None is as wrong as two: with several entries there would be no telling which one belongs to
    // the join just made. The list is not filtered here, so an offerer that already lists another
    // device makes this throw.
    if (devices.size() != 1)
        throw std::runtime_error(on.name() + " lists " + std::to_string(devices.size()) +
                                 " pairings, not one: " + devices.dump());
    return devices[0];
}

// Both users saw the same check code: each confirms the other.
void confirmBoth(const Installation& offerer, const Json& onOfferer, const Installation& joiner,
                 const Json& joined)
{
    // Compared before either confirmation is sent, so differing codes leave both sides
    // unconfirmed.
    if (onOfferer["check_code"] != joined["check_code"])
        throw std::runtime_error("the two screens show different check codes");
    // The two ids may differ, since each installation numbers the pairing itself; each
    // confirmation uses the id from that side's own record.
    required(
        offerer.post("/api/devices/" + std::to_string(onOfferer["id"].get<int>()) + "/confirm"),
        offerer.name() + " confirming");
    required(joiner.post("/api/devices/" + std::to_string(joined["id"].get<int>()) + "/confirm"),
             joiner.name() + " confirming");
}

} // namespace

DeviceLink linkDevices(const Installation& offerer, const std::string& offererName,
                       const Installation& joiner, const std::string& joinerName,
                       const std::string& offererUrl)
{
    const auto offer =
        required(offerer.post("/api/devices/pairing/offer", {{"device_name", offererName}}),
                 "the pairing offer of " + offerer.name());
    // The code comes straight from the offer's reply, which stands for the user typing it.
    // "device_name" is what the joiner calls itself, "name" what it calls the offerer.
    const auto joined = required(joiner.post("/api/devices/pair/join", {{"peer_url", offererUrl},
                                                                        {"code", offer["code"]},
                                                                        {"device_name", joinerName},
                                                                        {"name", offererName}}),
                                 joiner.name() + " joining " + offerer.name());
    // The offerer learns of the join only through its device list, while the joiner has its id and
    // check code in the join reply. The list must therefore be read after the join.
    const auto onOfferer = onlyPairing(offerer, "");
    confirmBoth(offerer, onOfferer, joiner, joined);
    return DeviceLink{onOfferer["id"].get<std::int32_t>(), joined["id"].get<std::int32_t>()};
}

Json syncDevices(const Installation& on, std::int32_t deviceId, const std::string& direction,
                 const std::string& url)
{
    // Only the HTTP status is checked here; a sync that moved nothing still returns normally, so
    // callers have to look at the counts.
    return required(on.call("POST", "/api/devices/sync/" + std::to_string(deviceId),
                            {{"direction", direction}, {"peer_url", url}},
                            std::chrono::seconds(60)),
                    on.name() + " syncing (" + direction + ")");
}

Json copyLibrary(const Installation& source, Installation& target, const std::string& sourceUrl)
{
    const auto offer =
        required(source.post("/api/auth/pairing/code",
                             {{"uuid", source.libraryUuid()}, {"device_name", source.name()}}),
                 "the copy code of " + source.name());
    const auto joined =
        required(target.post("/api/devices/pair/join", {{"peer_url", sourceUrl},
                                                        {"code", offer["code"]},
                                                        {"device_name", target.name()}}),
                 target.name() + " pairing for a copy");
    // The offerer's side of a copy is looked up under its own purpose, not in the plain list
    // linkDevices() reads.
    confirmBoth(source, onlyPairing(source, "?purpose=clone"), target, joined);
    const auto clonePath = "/api/devices/clone/" + std::to_string(joined["id"].get<int>());
    // Fetch comes before commit, and the commit names the library UUID the fetch reported. Both
    // paths use the target's id for the pairing, not the source's.
    const auto fetched = required(target.post(clonePath + "/fetch", {{"peer_url", sourceUrl}}),
                                  target.name() + " fetching the copy");
    const auto uuid = fetched["library_uuid"].get<std::string>();
    const auto taken = required(target.post(clonePath + "/commit", {{"library_uuid", uuid}}),
                                target.name() + " taking the copy");
    // Reached only when the commit succeeded, as required() throws otherwise; a failed copy leaves
    // the target object with the UUID it had.
    target.adoptLibrary(uuid);
    return taken;
}

std::vector<std::string> sortedTitles(const Installation& on)
{
    std::vector<std::string> titles;
    const auto books = required(on.get("/api/books"), "the books of " + on.name());
    for (const auto& book : books["books"])
        titles.push_back(book["title"].get<std::string>());
    // The order is by byte value, so "Zebra" comes before "apple". Duplicates are kept, which lets
    // a comparison of two lists show a book that arrived twice.
    std::sort(titles.begin(), titles.end());
    return titles;
}

Json bookTitled(const Installation& on, const std::string& title)
{
    // Starts as null, which is both the answer for no match and the mark that no earlier match was
    // seen. The loop runs on after a match so that a second one is noticed.
    Json found;
    const auto books = required(on.get("/api/books"), "the books of " + on.name());
    for (const auto& book : books["books"])
        if (book.value("title", "") == title) {
            EXPECT_TRUE(found.is_null()) << on.name() << " holds " << title << " twice";
            found = book;
        }
    return found;
}

std::int64_t addBorrower(const Installation& on, const std::string& name)
{
    return required(on.post("/api/contacts", {{"name", name}, {"type", "borrower"}}),
                    on.name() + " adding " + name)["contact"]["id"]
        .get<std::int64_t>();
}

// The two dates are fixed text 14 days apart, whatever the clock says. Returning by value copies
// the "loan" object out of the temporary reply before that is destroyed.
Json lendCopy(const Installation& on, std::int64_t copyId, std::int64_t contactId)
{
    return required(on.post("/api/loans", {{"copy_id", copyId},
                                           {"contact_id", contactId},
                                           {"loan_date", "2026-12-01"},
                                           {"due_date", "2026-12-15"}}),
                    on.name() + " lending a copy")["loan"];
}

} // namespace vellumora::scenarios
