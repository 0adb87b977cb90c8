#pragma once

// Contacts for the pictures of the contact pages, beside the sample book's borrower (contact 1):
// a library with a free address (contact 2) and a borrower with every detail (contact 3); and
// what the contact routes are handed. Test tooling only.

#include "data/repositories/contact_repository.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "ui/frame/state/app_state.h"

#include <QRegularExpression>

#include <cstdio>

namespace vellumora::screens {

inline QCoro::Task<void> addSampleContacts()
{
    try {
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        const nlohmann::ordered_json library = {{"name", "Bibliothèque du Parc"},
                                                {"type", "library"},
                                                {"email", "contact@biblio-parc.example"},
                                                {"address", "12 allée des Tilleuls, 69006 Lyon"},
                                                {"notes", "Open Tuesday to Saturday."}};
        co_await api.createContact(library);
        const nlohmann::ordered_json person = {
            {"name", "Moreau"},          {"first_name", "Camille"},
            {"type", "borrower"},        {"email", "camille.moreau@example.org"},
            {"phone", "06 12 34 56 78"}, {"street_address", "4 quai Claude Bernard"},
            {"postal_code", "69007"},    {"city", "Lyon"},
            {"country", "France"}};
        co_await api.createContact(person);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample contacts: %s\n", e.what());
    }
}

// The Contact "/contacts/:id" and "/network/contact/:id" are handed; nothing for other routes.
inline QCoro::Task<QVariant> contactExtra(AppState& state, QString route)
{
    static const QRegularExpression contactRoute(
        QStringLiteral("^/(?:contacts|network/contact)/(\\d+)$"));
    const QRegularExpressionMatch match = contactRoute.match(route);
    if (!match.hasMatch())
        co_return QVariant();
    try {
        const Contact contact =
            co_await state.contacts().getContact(match.captured(1).toLongLong());
        co_return QVariant::fromValue(contact);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(route), e.what());
    }
    co_return QVariant();
}

} // namespace vellumora::screens
