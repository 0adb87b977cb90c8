#pragma once

// Every route of the table as a user reaches it: parameters filled with the sample library's
// records, and what a route needs to be more than a redirect or an error (a module switched on,
// another library with its books, an invite to accept). Test tooling.

#include "providers/network/invite_payload.h"
#include "providers/theme_provider.h"
#include "sample_peer_library.h"
#include "screens_options.h"
#include "ui/frame/route_table.h"

#include <QStringList>

#include <algorithm>

namespace vellumora::screens {

// The invite a user opens from a link: another library on the local network.
inline QString sampleInviteRoute()
{
    invite_payload::InviteFields fields;
    fields.name = QStringLiteral("Maple Street Readers");
    fields.url = QStringLiteral("http://192.168.1.20:8000");
    fields.libraryUuid = QStringLiteral("3f2b8c1e-5a4d-4e7f-9b21-6c0d8e4a1f57");
    return QStringLiteral("/invite?d=") +
           invite_payload::encodePayload(invite_payload::buildInvitePayload(fields));
}

inline QStringList everyRoute(const ThemeProvider& settings)
{
    RouteTable table;
    registerFrameRoutes(table, settings);
    QStringList routes;
    for (const RouteDefinition& route : table.routes()) {
        QString path = route.pattern;
        if (path == QLatin1String("/peers/:id/books"))
            path = QLatin1String(kSamplePeerRoute);
        else if (path == QLatin1String("/peers/:id/details"))
            path = QLatin1String(kSamplePeerDetailsRoute);
        else if (path == QLatin1String("/invite"))
            path = sampleInviteRoute();
        path.replace(":nodeId", "sample-node").replace(":id", "1");
        routes << path;
    }
    return routes;
}

inline bool anyRoute(const QStringList& routes, const char* prefix)
{
    return std::any_of(routes.begin(), routes.end(),
                       [prefix](const QString& r) { return r.startsWith(QLatin1String(prefix)); });
}

// The page a route is pushed on when a user reaches it (from a button, a sheet or a list there),
// for the routes no navigation item leads to: their pictures show them pushed on it, with the
// back button a user has. Empty for a route that is a place of its own.
inline QString pushedFrom(const QString& route)
{
    const QString path = route.section(QLatin1Char('?'), 0, 0);
    // clang-format off
    static const std::pair<const char*, const char*> exact[] = {
        {"/shelves-management", "/settings"},          {"/settings/migration-wizard", "/settings"},
        {"/device-pairing", "/settings"},              {"/profile/link-device", "/profile"},
        {"/scan-qr", "/network"},                      {"/peers/search", "/network"},
        {"/network-search", "/network"},               {"/contacts/add", "/network"},
        {"/notifications", "/books"},                  {"/search/external", "/books"},
        {"/books/add", "/books"},                      {"/statistics", "/dashboard"},
        {"/memory-game", "/games"},                    {"/sliding-puzzle", "/games"},
        {"/hangman", "/games"},                        {"/feedback", "/help"},
    };
    // clang-format on
    for (const auto& [from, parent] : exact)
        if (path == QLatin1String(from))
            return QLatin1String(parent);
    static const std::pair<const char*, const char*> below[] = {
        {"/books/", "/books"},
        {"/contacts/", "/network"},
        {"/network/contact/", "/network"},
        {"/directory/", "/network?tab=discover"},
        {"/collections/", "/collections"},
    };
    for (const auto& [prefix, parent] : below)
        if (path.startsWith(QLatin1String(prefix)))
            return QLatin1String(parent);
    return {};
}

// The modules the routes' screens belong to, switched on.
inline void switchOnWhatRoutesNeed(const QStringList& routes, RenderOptions& options)
{
    if (options.collections.isEmpty() && anyRoute(routes, "/collections"))
        options.collections = QStringLiteral("filled");
}

} // namespace vellumora::screens
