/*
 * Hands the registry's help topics and page help sets out as plain maps, keeping no state of its
 * own.
 */
#include "ui/shell/help/help_topics.h"

#include "ui/shell/help/help_registry.h"

namespace vellumora {

QVariantMap HelpTopics::find(const QString& id) const
{
    const HelpTopic* topic = HelpRegistry::findById(id);
    return topic ? topic->toMap() : QVariantMap();
}

QVariantMap HelpTopics::page(const QString& name) const
{
    return HelpRegistry::pageHelp(name);
}

} // namespace vellumora
