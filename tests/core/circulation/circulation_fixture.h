#pragma once

// A fresh core (support/core_fixture.h) with helpers for collections, contacts and loans: copies
// written straight into the store (their own calls belong to the catalogue), contacts and loans
// through the calls, and the local server on a free port for the HTTP side.

#include "protocol/calls/collection_calls.h"
#include "protocol/calls/contact_calls.h"
#include "protocol/calls/loan_calls.h"
#include "support/core_fixture.h"

#include "core/base/httplib_config.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vellumora::testing {

// A library contact with every field set (its id, 77, is one the store would not give).
protocol::CoreContact sampleLibraryContact();

class CirculationFixture : public CoreFixture
{
protected:
    void TearDown() override;

    // A copy of the book with this status, as the catalogue stores one.
    std::int32_t addCopy(std::int32_t bookId, const std::string& status = "available");
    std::string copyStatus(std::int32_t copyId);
    // A borrower named `name` (first name when given).
    protocol::CoreContact createContact(const std::string& name,
                                        std::optional<std::string> firstName = std::nullopt);
    std::int32_t lend(std::int32_t copyId, std::int32_t contactId,
                      const std::string& loanDate = "2024-05-01",
                      const std::string& dueDate = "2024-05-22");
    // A count straight from the store, for checking that a refused write left nothing behind.
    std::int64_t countRows(const std::string& table);

    // The answer of the local server (started on first use) with its status and JSON body.
    struct Reply
    {
        int status = 0;
        nlohmann::ordered_json body;
    };
    Reply get(const std::string& target);
    Reply del(const std::string& target);
    Reply post(const std::string& target, const std::string& body);
    Reply put(const std::string& target, const std::string& body);
    // A multipart POST with one file field "file".
    Reply upload(const std::string& target, const std::string& fileName,
                 const std::string& content);

private:
    httplib::Client& client();
    static Reply replyOf(const httplib::Result& result);

    std::unique_ptr<httplib::Client> client_;
};

} // namespace vellumora::testing
