#include "models/contacts/loan.h"

#include "utils/covers/cover_url_resolver.h"
#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"

namespace vellumora {

Loan Loan::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "loan");
    return Loan(Fields{
        .id = r.requiredInt("id"),
        .copyId = r.requiredInt("copy_id"),
        .contactId = r.requiredInt("contact_id"),
        .libraryId = r.requiredInt("library_id"),
        .loanDate = r.requiredText("loan_date"),
        .dueDate = r.requiredText("due_date"),
        .returnDate = r.optText("return_date"),
        .status = r.requiredText("status"),
        .notes = r.optText("notes"),
        .contactName = r.textOr("contact_name", QString()),
        .bookTitle = r.textOr("book_title", QString()),
        .bookId = r.optInt("book_id"),
        .coverUrl = r.optText("cover_url"),
        .isbn = r.optText("isbn"),
    });
}

Json Loan::toJson() const
{
    using json_values::of;
    Json out = Json::object();
    out["id"] = f_.id;
    out["copy_id"] = f_.copyId;
    out["contact_id"] = f_.contactId;
    out["library_id"] = f_.libraryId;
    out["loan_date"] = of(f_.loanDate);
    out["due_date"] = of(f_.dueDate);
    out["return_date"] = of(f_.returnDate);
    out["status"] = of(f_.status);
    out["notes"] = of(f_.notes);
    out["contact_name"] = of(f_.contactName);
    out["book_title"] = of(f_.bookTitle);
    out["book_id"] = of(f_.bookId);
    return out;
}

bool Loan::isReturned() const
{
    return f_.returnDate.has_value() || f_.status == QLatin1String("returned");
}

std::optional<QString> Loan::resolvedCoverUrl() const
{
    return CoverUrlResolver::resolveForLocal(f_.coverUrl, f_.isbn);
}

} // namespace vellumora
