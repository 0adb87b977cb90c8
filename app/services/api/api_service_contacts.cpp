// The address book. In bridge mode the facade does the work and the answers are built here; none
// of them raises, a failure is the status the HTTP mode would give.

#include "services/api/api_service.h"

#include "models/contacts/contact_list_json.h"
#include "services/api/api_service_support.h"
#include "services/bridge/ffi_service.h"
#include "utils/async/off_loop.h"
#include "utils/json/json_errors.h"
#include "utils/json/json_object_reader.h"

namespace vellumora {

using namespace api_support;
using nlohmann::ordered_json;

namespace {

QString contactsPath()
{
    return QStringLiteral("/api/contacts");
}

QString contactPath(std::int64_t contactId)
{
    return QStringLiteral("/api/contacts/%1").arg(contactId);
}

// The contact a request map describes, laid over `stored` (an update) or over the defaults (a new
// contact): the keys the map holds replace the stored values, a key holding null clears one, and
// what the map does not name stays, as the core's PUT route does. The id is the caller's; whether
// the contact holds a book is never taken from the map.
Contact contactFromRequest(const ordered_json& map, std::optional<std::int64_t> id,
                           const std::optional<Contact>& stored = std::nullopt)
{
    const JsonObjectReader checked(map, "contact");
    ordered_json fields = stored ? stored->toJson() : ordered_json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        fields[it.key()] = it.value();
    if (!checked.find("type") && checked.find("contact_type"))
        fields["type"] = map.at("contact_type");
    for (const char* key : {"id", "has_book", "contact_type"})
        fields.erase(key);
    if (!fields.contains("name") || fields["name"].is_null())
        fields["name"] = "";
    Contact::Fields f = Contact::fromJson(fields).fields();
    f.id = id;
    return Contact(std::move(f));
}

// The answer to a contact write through the facade: the stored contact and `done`.
ApiResponse written(const QString& path, int status, const Contact& stored, const char* done)
{
    return ApiResponse::withData(status, path, {{"contact", stored.toJson()}, {"message", done}});
}

// A failed write answers 500 with `prefix` and the error's text as the status message.
ApiResponse notWritten(const QString& path, const char* prefix, std::exception_ptr error)
{
    return ApiResponse::withMessage(500, path, QLatin1String(prefix) + errorText(std::move(error)));
}

// The contact list request with its filters.
HttpRequest contactListRequest(std::optional<std::int64_t> libraryId, std::optional<QString> type,
                               std::optional<QString> bookIsbn)
{
    HttpRequest request = HttpRequest::make("GET", contactsPath());
    if (libraryId)
        request.queryParameters.append({QStringLiteral("library_id"), QString::number(*libraryId)});
    if (type)
        request.queryParameters.append({QStringLiteral("type"), *type});
    if (bookIsbn)
        request.queryParameters.append({QStringLiteral("book_isbn"), *bookIsbn});
    // Unpacked: packing an address book of thousands costs the loopback server far more than
    // it saves.
    request.setHeader("Accept-Encoding", "identity");
    return request;
}

// The contacts of a list body, or the error that refused one of them.
struct ReadContacts
{
    QList<Contact> contacts;
    std::exception_ptr failure;
};

// The "contacts" list of `body`, each element as Contact::fromJson reads it; a body that is not
// JSON or holds no such list gives none.
ReadContacts readContacts(const QByteArray& body)
{
    ReadContacts out;
    try {
        out.contacts =
            ContactListJson::parse(std::string_view(body.constData(), std::size_t(body.size())));
    } catch (const JsonParseError&) {
        out.contacts.clear();
    } catch (...) {
        out.contacts.clear();
        out.failure = std::current_exception();
    }
    return out;
}

// Bound to a local before it is awaited: GCC 12 mishandles a lambda temporary inside an awaited
// expression.
QCoro::Task<ReadContacts> readContactsOffLoop(QByteArray body)
{
    return runOffLoop<ReadContacts>([body = std::move(body)] { return readContacts(body); });
}

} // namespace

QCoro::Task<ApiResponse> ApiService::getContacts(std::optional<std::int64_t> libraryId,
                                                 std::optional<QString> type,
                                                 std::optional<QString> bookIsbn)
{
    const QString path = contactsPath();
    if (useFfi_ && !bookIsbn) {
        try {
            ordered_json list = ordered_json::array();
            const auto contacts = co_await FfiService::instance().getContacts(libraryId, type);
            for (const Contact& contact : contacts)
                list.push_back(contact.toJson());
            co_return ApiResponse::withData(200, path, {{"contacts", std::move(list)}});
        } catch (...) {
        }
        co_return ApiResponse::withData(200, path, {{"contacts", ordered_json::array()}});
    }

    // Which contacts hold a book only the server knows, so that filter goes there in either mode.
    HttpRequest request = contactListRequest(libraryId, std::move(type), std::move(bookIsbn));
    if (!useFfi_)
        co_return co_await sendMain(std::move(request));
    co_return ApiResponse::fromHttp(co_await localServerClient().send(std::move(request)));
}

QCoro::Task<ApiService::ContactList>
ApiService::getContactList(std::optional<std::int64_t> libraryId, std::optional<QString> type,
                           std::optional<QString> bookIsbn)
{
    if (useFfi_ && !bookIsbn) {
        // As getContacts: a failure of the facade is an empty list.
        ContactList out{200, {}};
        try {
            out.contacts = co_await FfiService::instance().getContacts(libraryId, type);
        } catch (...) {
        }
        co_return out;
    }

    HttpRequest request = contactListRequest(libraryId, std::move(type), std::move(bookIsbn));
    request.responseType = HttpResponseType::Bytes;
    HttpResponse response;
    if (useFfi_)
        response = co_await localServerClient().send(std::move(request));
    else
        response = co_await main_.send(std::move(request));
    ContactList out{response.statusCode, {}};
    if (response.statusCode != 200 || response.bytes.isEmpty())
        co_return out;
    QCoro::Task<ReadContacts> reading = readContactsOffLoop(response.bytes);
    ReadContacts read = co_await std::move(reading);
    if (read.failure)
        std::rethrow_exception(read.failure);
    out.contacts = std::move(read.contacts);
    co_return out;
}

QCoro::Task<ApiResponse> ApiService::getContact(std::int64_t contactId)
{
    const QString path = contactPath(contactId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("GET", path));
    try {
        const Contact contact = co_await FfiService::instance().getContact(contactId);
        co_return ApiResponse::withData(200, path, {{"contact", contact.toJson()}});
    } catch (...) {
    }
    co_return ApiResponse::withMessage(404, path, QStringLiteral("Contact not found"));
}

QCoro::Task<ApiResponse> ApiService::createContact(ordered_json contact)
{
    const QString path = contactsPath();
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("POST", path, std::move(contact)));
    try {
        const Contact stored = co_await FfiService::instance().createContact(
            contactFromRequest(contact, std::nullopt));
        co_return written(path, 201, stored, "Contact created successfully");
    } catch (...) {
        co_return notWritten(path, "Error creating contact: ", std::current_exception());
    }
}

QCoro::Task<ApiResponse> ApiService::updateContact(std::int64_t contactId, ordered_json contact)
{
    const QString path = contactPath(contactId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("PUT", path, std::move(contact)));
    try {
        const Contact current = co_await FfiService::instance().getContact(contactId);
        const Contact stored = co_await FfiService::instance().updateContact(
            contactFromRequest(contact, contactId, current));
        co_return written(path, 200, stored, "Contact updated successfully");
    } catch (...) {
        co_return notWritten(path, "Error updating contact: ", std::current_exception());
    }
}

QCoro::Task<ApiResponse> ApiService::deleteContact(std::int64_t contactId)
{
    const QString path = contactPath(contactId);
    if (!useFfi_)
        co_return co_await sendMain(HttpRequest::make("DELETE", path));
    try {
        co_await FfiService::instance().deleteContact(contactId);
        co_return ApiResponse::withData(200, path, {{"message", "Contact deleted successfully"}});
    } catch (...) {
        co_return notWritten(path, "Error deleting contact: ", std::current_exception());
    }
}

} // namespace vellumora
