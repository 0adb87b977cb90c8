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

// The fixed list of quick actions, in the order every row and picker shows them.
class QuickActionRegistry
{
public:
    static const std::vector<QuickActionDef>& all();
    static const QuickActionDef* byId(const QString& id);
    // In the given order; unknown ids are dropped.
    static std::vector<QuickActionDef> byIds(const QStringList& ids);
    // Empty: everything. Otherwise the lower-cased query is matched by plain substring against
    // the ids and keywords (either way round for keywords), in registry order. Labels are not
    // searched, so the results do not depend on the interface language.
    static std::vector<QuickActionDef> search(const QString& query);
};

} // namespace vellumora
