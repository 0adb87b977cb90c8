#pragma once

#include <QMap>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class ThemeProvider;

// One navigation as the routes see it: the location, its path parameters and the extra object.
struct RouteRequest
{
    QUrl url;
    QVariant extra;
    QMap<QString, QString> params; // raw (still percent-encoded) path segments

    QString path() const { return url.path(); }
    // The decoded query parameter, none when absent.
    std::optional<QString> query(const QString& name) const;
    // The decimal integer of a query or path value; 0 when absent or not a number.
    static qint64 integerOf(const std::optional<QString>& text);
    // The extra when it is a map with text keys.
    std::optional<QVariantMap> extraMap() const;
};

// What a route shows: the screen's name, its arguments, and the message of a failed build (the
// page then shows the error screen in its place).
struct RouteScreen
{
    QString screen;
    QVariantMap args;
    QString buildError;
    bool noTransition = false;
};

struct RouteDefinition
{
    QString pattern;     // "/books/:id/edit"
    bool inShell = true; // shown inside the navigation shell
    // A guard returns the location to go to instead, or none to stay.
    std::function<std::optional<QString>(const RouteRequest&)> guard;
    std::function<RouteScreen(const RouteRequest&)> build;
    // A route whose page needs a record first (a typed address names it by id only) loads it
    // instead of `build`: none is the not-found page.
    std::function<QCoro::Task<std::optional<RouteScreen>>(RouteRequest)> load = nullptr;
};

// The routes of the application, matched in registration order: a pattern matches a path with
// the same number of segments whose fixed segments are equal.
class RouteTable
{
public:
    void add(RouteDefinition route);

    struct Match
    {
        const RouteDefinition* route = nullptr;
        RouteRequest request;
    };
    std::optional<Match> match(const QUrl& url, const QVariant& extra) const;

    const std::vector<RouteDefinition>& routes() const { return routes_; }

private:
    std::vector<RouteDefinition> routes_;
};

// The frame's route table: every location of the application with its guards and arguments.
// `settings` must outlive the table; guards read it at navigation time.
void registerFrameRoutes(RouteTable& table, const ThemeProvider& settings);

} // namespace vellumora
