#pragma once

// Collections for the pictures of a collection's page, of the collections tab and of the books
// grouped by collection: "/collections/1" is a collection of sample books, some owned and some
// wanted, with a description; "/collections/2" an empty one; then a collection whose books all
// have covers, one sharing a book with it (the book shows under the first), one of two covers
// and one whose books have no stored cover (the coloured placeholder). Test tooling only.

#include "data/repositories_impl/collection_repository_impl.h"
#include "services/api/api_service.h"
#include "services/auth_service.h"
#include "services/bridge/ffi_service.h"
#include "ui/frame/state/app_state.h"

#include <QRegularExpression>

#include <cstdio>

namespace vellumora::screens {

// Sample books 1, 6, 7, 15, 20, 12 and 3 (3, 7 and 15 still wanted). Kept out of the coroutine:
// GCC 12 mis-compiles literal lists there.
inline QList<std::int64_t> sampleMembers()
{
    return {1, 6, 7, 15, 20, 12, 3};
}
inline QList<std::int64_t> sampleWanted()
{
    return {7, 15, 3};
}
// The collections after the first two: name and member books.
inline QList<QPair<QString, QList<std::int64_t>>> moreSampleCollections()
{
    return {{QStringLiteral("Summer by the sea"), {2, 8, 14, 17}},
            {QStringLiteral("Latin American voices"), {5, 9, 17}},
            {QStringLiteral("Book club 2025"), {4, 10}},
            {QStringLiteral("Polars"), {21, 22}}};
}
inline nlohmann::ordered_json notOwned()
{
    return {{"owned", false}};
}

inline QCoro::Task<void> addSampleCollections()
{
    try {
        CollectionRepositoryImpl collections(FfiService::instance());
        ApiService api(AuthService(), QString::fromLatin1(ApiService::kFfiBaseUrl), true);
        const Collection reads = co_await collections.createCollection(
            QStringLiteral("Worlds apart"),
            QStringLiteral("Novels that build a whole other world, for the long winter evenings."));
        for (const std::int64_t id : sampleMembers())
            co_await api.addBookToCollection(reads.id(), id);
        for (const std::int64_t id : sampleWanted())
            co_await api.updateBook(id, notOwned());
        co_await collections.createCollection(QStringLiteral("Gifts for Léa"), std::nullopt);
        for (const auto& [name, members] : moreSampleCollections()) {
            const Collection made = co_await collections.createCollection(name, std::nullopt);
            for (const std::int64_t id : members)
                co_await api.addBookToCollection(made.id(), id);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample collections: %s\n", e.what());
    }
}

// "/collections/N" with the id of the Nth collection in its place; other routes as they are.
inline QCoro::Task<QString> collectionRoute(AppState& state, QString route)
{
    static const QRegularExpression numbered(QStringLiteral("^/collections/(\\d+)$"));
    const QRegularExpressionMatch match = numbered.match(route);
    if (!match.hasMatch())
        co_return route;
    try {
        const QList<Collection> all = co_await state.collections().getCollections();
        const int index = match.captured(1).toInt() - 1;
        if (index >= 0 && index < all.size())
            co_return QStringLiteral("/collections/") + all[index].id();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(route), e.what());
    }
    co_return route;
}

} // namespace vellumora::screens
