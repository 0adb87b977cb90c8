#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The help texts for views that place a help button: a topic by id and the help set of a page.
// Constant data; nothing is looked up beyond the fixed list.
class HelpTopics : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The topic's map (HelpTopic::toMap), or an empty map for an id without a topic.
    Q_INVOKABLE QVariantMap find(const QString& id) const;
    // {titleKey, contentKey, tips} of a page's help set (HelpRegistry::pageHelpSets); empty for
    // a name without one.
    Q_INVOKABLE QVariantMap page(const QString& name) const;
};

} // namespace vellumora
