#include "ui/theme/theme_registry.h"

#include "ui/theme/palettes/dark_theme.h"
#include "ui/theme/palettes/default_theme.h"
#include "ui/theme/palettes/minimal_theme.h"

#include <QDebug>

#include <algorithm>

namespace vellumora {

namespace {

struct Registry
{
    std::vector<std::shared_ptr<const AppTheme>> themes;
    bool initialized = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void ThemeRegistry::initialize()
{
    Registry& r = registry();
    if (r.initialized)
        return;
    r.initialized = true;
    registerTheme(std::make_shared<DefaultTheme>());
    registerTheme(std::make_shared<MinimalTheme>());
    registerTheme(std::make_shared<DarkTheme>());
    qDebug().noquote()
        << QStringLiteral("ThemeRegistry: Initialized with %1 themes").arg(r.themes.size());
}

void ThemeRegistry::registerTheme(std::shared_ptr<const AppTheme> theme)
{
    const QString id = theme->id();
    auto& themes = registry().themes;
    const auto same =
        std::find_if(themes.begin(), themes.end(), [&](const auto& t) { return t->id() == id; });
    if (same != themes.end())
        *same = std::move(theme);
    else
        themes.push_back(std::move(theme));
    qDebug().noquote() << QStringLiteral("ThemeRegistry: Registered theme \"%1\"").arg(id);
}

std::shared_ptr<const AppTheme> ThemeRegistry::get(const QString& id)
{
    for (const auto& theme : registry().themes) {
        if (theme->id() == id)
            return theme;
    }
    return nullptr;
}

std::vector<std::shared_ptr<const AppTheme>> ThemeRegistry::all()
{
    return registry().themes;
}

std::shared_ptr<const AppTheme> ThemeRegistry::defaultTheme()
{
    initialize();
    if (auto theme = get(QStringLiteral("default")))
        return theme;
    const auto& themes = registry().themes;
    return themes.empty() ? nullptr : themes.front();
}

std::shared_ptr<const AppTheme> ThemeRegistry::resolve(const QString& id)
{
    initialize();
    if (auto theme = get(id))
        return theme;
    return defaultTheme();
}

void ThemeRegistry::resetForTests()
{
    registry() = Registry{};
}

} // namespace vellumora
