// Copying a library onto this installation: the source (a second installation with its listener)
// offers a copy, this core pairs with it, both sides confirm the check code, and the copy is
// pulled sealed and taken in one transaction with the library's identity. Every step that fails
// leaves this installation as it was.

#include "devices/device_listener_fixture.h"

#include "core/devices/pairing_offers.h"
#include "core/devices/sync/library_clone.h"
#include "core/devices/sync_signature.h"
#include "core/store/books/book_repository.h"
#include "core/store/circulation/contact_repository.h"

#include <SQLiteCpp/Statement.h>
#include <gmock/gmock.h>

using namespace vellumora;
using namespace vellumora::testing;
using core::devices::LinkedDeviceRepository;
using core::devices::PairingPurpose;
using ::testing::HasSubstr;

namespace {

class LibraryClone : public DeviceListenerFixture
{
protected:
    void SetUp() override
    {
        DeviceListenerFixture::SetUp();
        core.call<protocol::InitIdentityFfi>(std::string("library-here"));
        createBook("Here before");
        core::store::BookRepository books(*source.database);
        for (const auto* title : {"Dune", "Solaris"}) {
            protocol::CoreBook book;
            book.title = title;
            books.create(book);
        }
        protocol::CoreContact contact;
        contact.name = "Ada";
        contact.contactType = "borrower";
        core::store::ContactRepository(*source.database).create(contact);
    }

    // The source shows a code for a copy; this core pairs with it. The device id here.
    std::int32_t pairWithSource()
    {
        const auto offer =
            core::devices::PairingOffers(*source.database)
                .create("Source PC", "library-source", core::devices::SyncSignature::unixNow(),
                        PairingPurpose::clone);
        const auto [status, joined] = postJson(
            localPort, "/api/devices/pair/join",
            {{"peer_url", source.baseUrl()}, {"code", offer.code}, {"device_name", "Laptop"}});
        EXPECT_EQ(status, 200) << joined.dump();
        EXPECT_EQ(joined.value("purpose", ""), "clone");
        return joined.value("id", 0);
    }
    void confirmHere(std::int32_t id)
    {
        EXPECT_EQ(postJson(localPort, "/api/devices/" + std::to_string(id) + "/confirm", {}).first,
                  200);
    }
    void confirmOnSource()
    {
        LinkedDeviceRepository devices(*source.database);
        for (const auto& device : devices.list({}, PairingPurpose::clone))
            devices.confirm(device.id);
    }

    std::pair<int, nlohmann::json> fetch(std::int32_t id)
    {
        return postJson(localPort, "/api/devices/clone/" + std::to_string(id) + "/fetch",
                        nlohmann::json::object());
    }
    std::pair<int, nlohmann::json> commit(std::int32_t id, const std::string& uuid)
    {
        return postJson(localPort, "/api/devices/clone/" + std::to_string(id) + "/commit",
                        {{"library_uuid", uuid}});
    }

    // The whole join that succeeds: paired, confirmed on both sides, fetched and committed
    // (the commit's answer into `answer`).
    void cloneWhole(nlohmann::json* answer = nullptr)
    {
        const auto id = pairWithSource();
        confirmHere(id);
        confirmOnSource();
        ASSERT_EQ(fetch(id).first, 200);
        const auto [committed, taken] = commit(id, "library-source");
        ASSERT_EQ(committed, 200) << taken.dump();
        if (answer)
            *answer = taken;
    }

    // What a failed copy must leave as it was.
    nlohmann::json standing()
    {
        httplib::Client local("127.0.0.1", localPort);
        std::vector<std::string> titles;
        for (const auto& book :
             core.call<protocol::GetAllBooks>(protocol::Unset{}, std::nullopt, std::nullopt))
            titles.push_back(book.title);
        const auto config = nlohmann::json::parse(local.Get("/api/config")->body);
        return {
            {"titles", titles},
            {"contacts", nlohmann::json::parse(local.Get("/api/contacts")->body)["contacts"]},
            {"keys", nlohmann::json::parse(core.call<protocol::GetPublicKeysFfi>())},
            {"library_uuid", config["library_uuid"]},
            {"identities", core::CoreContext::instance().database()->read([](SQLite::Database& db) {
                 return db.execAndGet("SELECT count(*) FROM identities").getInt();
             })},
            {"logged", count("SELECT count(*) FROM operation_log")},
            {"schema", schema()}};
    }

    static std::int64_t count(const std::string& sql)
    {
        return core::CoreContext::instance().database()->read(
            [&](SQLite::Database& db) { return db.execAndGet(sql).getInt64(); });
    }
    // Every table, index and trigger of this library, as SQLite keeps it.
    static std::vector<std::string> schema()
    {
        return core::CoreContext::instance().database()->read([](SQLite::Database& db) {
            std::vector<std::string> all;
            SQLite::Statement query(db, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') "
                                        "FROM sqlite_master ORDER BY type, name");
            while (query.executeStep())
                all.push_back(query.getColumn(0).getString());
            return all;
        });
    }

    SecondInstallation source{"library-source"};
};

} // namespace

TEST_F(LibraryClone, TheCopyIsTakenWithTheLibrarysUuidAndKeysOfItsOwn)
{
    const auto before = standing();
    const auto id = pairWithSource();
    confirmHere(id);
    confirmOnSource();
    // Paired for a copy, neither side lists the other among its linked devices.
    EXPECT_TRUE(core.call<protocol::DeviceListLinked>().empty());
    EXPECT_TRUE(LinkedDeviceRepository(*source.database).list().empty());

    const auto [fetched, copy] = fetch(id);
    ASSERT_EQ(fetched, 200) << copy.dump();
    EXPECT_EQ(copy["library_uuid"], "library-source");
    EXPECT_EQ(standing(), before) << "held, not taken yet";
    // Served once: the source forgot the pairing.
    EXPECT_TRUE(LinkedDeviceRepository(*source.database).list({}, PairingPurpose::clone).empty());
    EXPECT_EQ(fetch(id).first, 502) << "the source serves a pairing's copy once";

    const auto [committed, taken] = commit(id, "library-source");
    ASSERT_EQ(committed, 200) << taken.dump();
    EXPECT_EQ(taken["books"], 2);
    EXPECT_EQ(taken["contacts"], 1);
    const auto after = standing();
    EXPECT_THAT(after["titles"].get<std::vector<std::string>>(),
                ::testing::UnorderedElementsAre("Here before", "Dune", "Solaris"));
    EXPECT_EQ(after["contacts"].size(), 1u);
    EXPECT_EQ(after["library_uuid"], "library-source");
    // Keys of its own: secret keys never travel.
    EXPECT_NE(after["keys"]["ed25519"], before["keys"]["ed25519"]);
    EXPECT_NE(after["keys"]["ed25519"], core::crypto::toHex(source.keys->ed25519().data(), 32));
    EXPECT_TRUE(LinkedDeviceRepository(*core::CoreContext::instance().database())
                    .list({}, PairingPurpose::clone)
                    .empty());
}

TEST_F(LibraryClone, EveryStepThatFailsLeavesThisInstallationAsItWas)
{
    const auto before = standing();
    const auto failsWith = [&](const std::pair<int, nlohmann::json>& answer, int status,
                               const std::string& error, const char* what) {
        EXPECT_EQ(answer.first, status) << what << ": " << answer.second.dump();
        EXPECT_THAT(answer.second.value("error", ""), HasSubstr(error)) << what;
        EXPECT_EQ(standing(), before) << what;
    };

    // Before this side's user confirmed the check code.
    auto id = pairWithSource();
    failsWith(fetch(id), 409, "confirm", "not confirmed here");
    // Before the source's user did.
    confirmHere(id);
    failsWith(fetch(id), 502, "not confirmed", "not confirmed on the source");

    // Something else at the source's address, even one that knows our key.
    confirmOnSource();
    SecondInstallation impostor{"library-source"};
    LinkedDeviceRepository impostorDevices(*impostor.database);
    const auto here = core::devices::LocalInstallation::current();
    impostorDevices.confirm(impostorDevices.link("Laptop", here.keys->ed25519(),
                                                 here.keys->x25519(), std::string("000 000"),
                                                 PairingPurpose::clone));
    failsWith(postJson(localPort, "/api/devices/clone/" + std::to_string(id) + "/fetch",
                       {{"peer_url", impostor.baseUrl()}}),
              502, "bad signature", "an impostor");

    // A copy whose rows the tables refuse, and a copy of another library than the one named.
    core::devices::LibraryClone::holdForTests(id, "library-source", "not a catalogue");
    failsWith(commit(id, "library-source"), 400, "cannot be taken", "a refused copy");
    core::devices::LibraryClone::holdForTests(id, "library-source", "{}");
    failsWith(commit(id, "library-other"), 409, "another library", "another library's copy");
    // A copy whose rows go in in bulk until one names a row the copy does not hold.
    core::devices::LibraryClone::holdForTests(
        id, "library-source",
        R"({"tables":{"books":{"columns":["id","uid","title","created_at","updated_at"],)"
        R"("rows":[[1,"book-1","Kept?","x","x"]]},)"
        R"("copies":{"columns":["id","uid","book_id","library_id","status","created_at",)"
        R"("updated_at"],"rows":[[1,"copy-1",1,1,"available","x","x"],)"
        R"([2,"copy-2",99,1,"available","x","x"]]}}})");
    failsWith(commit(id, "library-source"), 400, "cannot be placed", "a copy of no book");

    // A copy that is fine, but whose library's identity cannot be made here: the books added
    // in the same transaction go too.
    ASSERT_EQ(fetch(id).first, 200);
    core::CoreContext::instance().database()->write([](SQLite::Database& db) {
        db.exec("INSERT INTO identities (library_uuid, format, ed25519_public, x25519_public, "
                "nonce, sealed_secrets, created_at) VALUES ('library-source', 1, zeroblob(32), "
                "zeroblob(32), zeroblob(24), zeroblob(80), 'now')");
    });
    auto damaged = before;
    damaged["identities"] = before["identities"].get<int>() + 1;
    const auto [status, answer] = commit(id, "library-source");
    EXPECT_NE(status, 200) << answer.dump();
    EXPECT_EQ(standing(), damaged) << "nothing of the copy stays";
    EXPECT_EQ(commit(id, "library-source").first, 409) << "the copy went with the failure";
}

// The copy's rows are the source's own, not changes made here: they go in without a line in
// the operation log (so nothing is queued for the linked devices, the source among them), while
// the subject index, the catalogue journal and the change watermark follow them as they follow
// every writer, and the library's triggers and indexes are as they were afterwards.
TEST_F(LibraryClone, TheCopysRowsAreNotChangesMadeHereAndTheLibraryKeepsItsTriggers)
{
    source.database->write([](SQLite::Database& db) {
        db.exec("UPDATE books SET subjects = '[\"Sea\"]' WHERE title = 'Dune';"
                "INSERT INTO copies (book_id, library_id, status, created_at, updated_at) "
                "SELECT id, 1, 'available', 'c', 'c' FROM books");
    });
    const std::vector<std::uint8_t> ed(32, 7), x(32, 8);
    LinkedDeviceRepository here(*core::CoreContext::instance().database());
    here.confirm(here.link("Office", ed, x, std::string("000 000")));
    const auto schemaBefore = schema();
    const auto logged = count("SELECT count(*) FROM operation_log");
    const auto queued = count("SELECT count(*) FROM device_sync_outbox");
    const auto watermark = count("SELECT seq FROM user_data_watermark");

    ASSERT_NO_FATAL_FAILURE(cloneWhole());

    EXPECT_EQ(count("SELECT count(*) FROM books"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM copies"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM operation_log"), logged);
    EXPECT_EQ(count("SELECT count(*) FROM device_sync_outbox"), queued);
    EXPECT_GT(count("SELECT seq FROM user_data_watermark"), watermark);
    EXPECT_EQ(count("SELECT count(*) FROM book_subjects s JOIN books b ON b.id = s.book_id "
                    "WHERE b.title = 'Dune' AND s.subject_key = 'sea'"),
              1);
    EXPECT_EQ(count("SELECT count(DISTINCT j.book_id) FROM catalog_journal j JOIN books b ON "
                    "b.id = j.book_id WHERE b.title IN ('Dune', 'Solaris')"),
              2);
    EXPECT_EQ(count("SELECT count(*) FROM copies c JOIN books b ON b.id = c.book_id"), 2)
        << "each copy with its book here";
    EXPECT_EQ(schema(), schemaBefore);

    // What is written here afterwards is logged and queued as always.
    createBook("Made after");
    EXPECT_EQ(count("SELECT count(*) FROM operation_log"), logged + 1);
    EXPECT_EQ(count("SELECT count(*) FROM device_sync_outbox"), queued + 1);
}

TEST_F(LibraryClone, EverySyncedTableComesWithTheCopyUnderItsIdentities)
{
    // Beside its books and contact, the source holds a copy of Dune lent to Ada, a note, a shelf
    // under one made after it, and a collection holding Dune.
    source.database->write([](SQLite::Database& db) {
        db.exec("INSERT INTO copies (book_id, library_id, status, created_at, updated_at) "
                "SELECT id, 1, 'loaned', 'c', 'c' FROM books WHERE title = 'Dune';"
                "INSERT INTO loans (copy_id, contact_id, loan_date, due_date, created_at, "
                "updated_at) SELECT c.id, k.id, 'd', 'e', 'l', 'l' FROM copies c, contacts k;"
                "INSERT INTO book_notes (book_id, content, created_at, updated_at) "
                "SELECT id, 'Ocean', 'n', 'n' FROM books WHERE title = 'Solaris';"
                "INSERT INTO tags (name, name_key, created_at, updated_at) VALUES "
                "('Epic', 'epic', 's', 's'), ('Fiction', 'fiction', 's', 's');"
                "UPDATE tags SET parent_id = (SELECT id FROM tags WHERE name = 'Fiction') "
                "WHERE name = 'Epic';"
                "INSERT INTO collections (id, name, created_at, updated_at) "
                "VALUES ('sea', 'Sea', 'x', 'x');"
                "INSERT INTO collection_books (collection_id, book_id, added_at) "
                "SELECT 'sea', id, 'x' FROM books WHERE title = 'Dune'");
    });
    nlohmann::json taken;
    ASSERT_NO_FATAL_FAILURE(cloneWhole(&taken));

    // Each row of the source, by identity, with the identities of the rows it refers to.
    const auto rowsOf = [](core::store::Database& db) {
        return db.read([](SQLite::Database& c) {
            std::vector<std::string> rows;
            SQLite::Statement query(
                c, "SELECT 'book ' || uid || ' ' || title FROM books UNION ALL "
                   "SELECT 'copy ' || c.uid || ' of ' || b.uid FROM copies c JOIN books b ON "
                   "b.id = c.book_id UNION ALL "
                   "SELECT 'loan ' || l.uid || ' of ' || c.uid || ' to ' || k.uid FROM loans l "
                   "JOIN copies c ON c.id = l.copy_id JOIN contacts k ON k.id = l.contact_id "
                   "UNION ALL SELECT 'note ' || n.uid || ' on ' || b.uid FROM book_notes n "
                   "JOIN books b ON b.id = n.book_id UNION ALL "
                   "SELECT 'shelf ' || t.uid || ' under ' || ifnull(p.uid, '-') FROM tags t "
                   "LEFT JOIN tags p ON p.id = t.parent_id UNION ALL "
                   "SELECT 'collection ' || id || ' ' || name FROM collections UNION ALL "
                   "SELECT 'in ' || m.collection_id || ' ' || b.uid FROM collection_books m "
                   "JOIN books b ON b.id = m.book_id UNION ALL "
                   "SELECT 'contact ' || uid || ' ' || name FROM contacts");
            while (query.executeStep())
                rows.push_back(query.getColumn(0).getString());
            return rows;
        });
    };
    const auto here = rowsOf(*core::CoreContext::instance().database());
    for (const auto& row : rowsOf(*source.database))
        EXPECT_THAT(here, ::testing::Contains(row));
    EXPECT_EQ(here.size(), rowsOf(*source.database).size() + 1) << "and the book made here";
    EXPECT_EQ(taken["books"], 2);
}
