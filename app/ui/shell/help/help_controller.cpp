/*
 * Supplies the help page with the topics allowed by the settings, tracks which card is open, and
 * turns its buttons into routes or a mail address. The constructor fills the topics, but a
 * requested topic is opened only by refresh(). Cards are addressed by their index in the current
 * list, and navigation goes through push(), which does nothing once the router is gone.
 */
#include "ui/shell/help/help_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "ui/frame/routing/app_router.h"
#include "ui/shell/help/help_registry.h"
#include "utils/async/detached.h"

#include <QUrlQuery>

namespace vellumora {

HelpController::HelpController(const ThemeProvider& settings, AppRouter& router,
                               std::optional<QString> topic, bool devToolsShown, OpenMail openMail,
                               QObject* parent)
    : QObject(parent), settings_(settings), router_(&router), topic_(std::move(topic)),
      devToolsShown_(devToolsShown), openMail_(std::move(openMail))
{
    updateTopics();
}

void HelpController::updateTopics()
{
    QVariantList next;
    for (const HelpTopic& t : HelpRegistry::getAllForUser(settings_))
        next << t.toMap();
    if (next != topics_) {
        topics_ = next;
        emit topicsChanged();
    }
}

void HelpController::refresh()
{
    updateTopics();
    if (didScrollToTopic_ || !topic_)
        return;
    // If the requested topic is not listed, the flag stays false and a later refresh() looks
    // again, for instance after its module is turned on.
    for (int i = 0; i < topics_.size(); ++i) {
        if (topics_.at(i).toMap().value(QStringLiteral("id")) != *topic_)
            continue;
        didScrollToTopic_ = true;
        expandedIndex_ = i;
        emit expandedChanged();
        emit scrollRequested(i);
        return;
    }
}

void HelpController::toggle(int index)
{
    if (index < 0 || index >= topics_.size())
        return;
    // With card 2 open, toggle(2) gives -1 and closes it, while toggle(5) closes it by opening
    // card 5.
    expandedIndex_ = expandedIndex_ == index ? -1 : index;
    emit expandedChanged();
}

void HelpController::openCallToAction(int index)
{
    if (index < 0 || index >= topics_.size())
        return;
    // A topic without a call to action has an empty route here and leads nowhere.
    const QString route = topics_.at(index).toMap().value(QStringLiteral("ctaRoute")).toString();
    if (!route.isEmpty())
        push(route);
}

void HelpController::push(const QString& location)
{
    if (router_)
        runDetached(router_->push(location));
}

void HelpController::startTour()
{
    push(QStringLiteral("/onboarding"));
}

QUrl HelpController::contactAddress() const
{
    QUrl url(QStringLiteral("mailto:") + QLatin1String(kSupportAddress));
    const QString subject =
        TranslationService::translate(settings_.locale(), "help_contact_subject");
    // Encoding keeps characters of the translated subject from being read as query syntax: "A & B"
    // becomes "A%20%26%20B", so the "&" does not start a second field.
    url.setQuery(QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QUrl::StrictMode);
    return url;
}

void HelpController::contactUs()
{
    // A mail program that cannot be opened leaves nothing to say.
    if (openMail_)
        openMail_(contactAddress());
}

void HelpController::reportProblem()
{
    push(QStringLiteral("/feedback"));
}

void HelpController::importFromApp()
{
    push(QStringLiteral("/settings/migration-wizard"));
}

void HelpController::animationTests()
{
    if (devToolsShown_)
        push(QStringLiteral("/animations-test"));
}

} // namespace vellumora
