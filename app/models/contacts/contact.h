#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// A person who borrows books ("borrower") or another library ("library") in the local address
// book. Immutable.
class Contact
{
public:
    struct Fields
    {
        std::optional<std::int64_t> id;
        QString type = QStringLiteral("borrower");
        QString name;
        std::optional<QString> firstName;
        std::optional<QString> email;
        std::optional<QString> phone;
        std::optional<QString> address;
        std::optional<QString> streetAddress;
        std::optional<QString> postalCode;
        std::optional<QString> city;
        std::optional<QString> country;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<QString> notes;
        std::optional<std::int64_t> userId;
        std::optional<std::int64_t> libraryOwnerId;
        bool isActive = true;
        // Known only when contacts are listed for one ISBN.
        std::optional<bool> hasBook;
    };

    explicit Contact(Fields fields) : f_(std::move(fields)) {}

    // The type comes from "type", else "contact_type", else "borrower". Throws JsonTypeError on
    // a wrong kind or a missing name.
    static Contact fromJson(const nlohmann::ordered_json& json);
    // "id" and "has_book" appear only when known; the type is always written as "type".
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const std::optional<std::int64_t>& id() const { return f_.id; }
    const QString& type() const { return f_.type; }
    const QString& name() const { return f_.name; }
    const std::optional<QString>& firstName() const { return f_.firstName; }
    const std::optional<QString>& email() const { return f_.email; }
    const std::optional<QString>& phone() const { return f_.phone; }
    const std::optional<QString>& address() const { return f_.address; }
    const std::optional<QString>& streetAddress() const { return f_.streetAddress; }
    const std::optional<QString>& postalCode() const { return f_.postalCode; }
    const std::optional<QString>& city() const { return f_.city; }
    const std::optional<QString>& country() const { return f_.country; }
    const std::optional<double>& latitude() const { return f_.latitude; }
    const std::optional<double>& longitude() const { return f_.longitude; }
    const std::optional<QString>& notes() const { return f_.notes; }
    const std::optional<std::int64_t>& userId() const { return f_.userId; }
    const std::optional<std::int64_t>& libraryOwnerId() const { return f_.libraryOwnerId; }
    bool isActive() const { return f_.isActive; }
    const std::optional<bool>& hasBook() const { return f_.hasBook; }

    // "first name", a blank and the name when both are non-empty; otherwise the name.
    QString fullName() const;
    // The first name when non-empty, else the name.
    QString displayName() const;
    // The non-empty structured parts joined by ", ", else the free address, else "".
    QString formattedAddress() const;

private:
    Fields f_;
};

} // namespace vellumora
