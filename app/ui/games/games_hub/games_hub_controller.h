#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace vellumora {

class ThemeProvider;

// The games hub ("/games"): one card per game switched on in the settings, in a fixed order,
// each opening its game in place of the hub. A game whose screen this build does not have yet
// gets no card. Follows the settings as they change.
class GamesHubController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route registry")
    // {route, icon, titleKey, subtitleKey} per card shown.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    struct Card
    {
        const char* screen;
        const char* route;
        const char* icon;
        const char* titleKey;
        const char* subtitleKey;
        bool (ThemeProvider::*enabled)() const;
    };
    static const std::vector<Card>& allCards();

    using ScreenBuilt = std::function<bool(const QString& screen)>;
    using Go = std::function<void(const QString& location)>;

    GamesHubController(ThemeProvider& settings, ScreenBuilt screenBuilt, Go go,
                       QObject* parent = nullptr);

    QVariantList cards() const;

    Q_INVOKABLE void open(const QString& route);

signals:
    void changed();

private:
    ThemeProvider& settings_;
    ScreenBuilt screenBuilt_;
    Go go_;
};

} // namespace vellumora
