#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace vellumora {

// One catalogue task that the quick actions offer.
struct QuickActionDef
{
    QString id;
    QString labelKey;     // "quick_" + id
    QStringList keywords; // lower case
    QString icon;         // Material Icons name
    QColor color;

    // {id, labelKey, icon, color} for views.
    QVariantMap toMap() const;
};

class ThemeProvider;

// A screen the quick actions' search leads to: its label is the screen's title, its keywords
// the words a user may type for it (lower case, English and French without accents).
struct QuickScreenDef
{
    QuickActionDef action; // id "go_" + the screen
    QString route;
    // Whether the modules the screen belongs to are on; none: always.
    bool (*available)(const ThemeProvider& settings) = nullptr;
};

// The fixed list of quick actions, in the order every row and picker shows them.
class QuickActionRegistry
{
public:
    static const std::vector<QuickActionDef>& all();
    // Every main screen, in the navigation's order.
    static const std::vector<QuickScreenDef>& screens();
    static const QuickScreenDef* screenById(const QString& id);
    static const QuickActionDef* byId(const QString& id);
    // In the given order; unknown ids are dropped.
    static std::vector<QuickActionDef> byIds(const QStringList& ids);
    // Empty: everything. Otherwise the lower-cased query is matched by plain substring against
    // the ids and keywords (either way round for keywords), in registry order. Labels are not
    // searched, so the results do not depend on the interface language.
    static std::vector<QuickActionDef> search(const QString& query);
};

} // namespace vellumora
