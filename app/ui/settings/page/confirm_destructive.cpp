/*
 * Sends three text keys to the view as a named prompt and suspends until its answer becomes a
 * plain bool.
 */
#include "ui/settings/page/confirm_destructive.h"

#include "ui/catalogue/view_prompts.h"

#include <QPointer>

namespace vellumora {

QCoro::Task<bool> confirmDestructiveAction(ViewPrompts& prompts, QString actionKey, QString bodyKey,
                                           QString titleKey)
{
    QVariantMap args{{QStringLiteral("action"), actionKey},
                     {QStringLiteral("body"), bodyKey},
                     {QStringLiteral("title"), titleKey}};
    const std::optional<QVariant> answer =
        co_await prompts.ask(QStringLiteral("confirmDestructive"), std::move(args));
    // An empty optional short-circuits to false, so it is never dereferenced.
    co_return answer && answer->toBool();
}

} // namespace vellumora
