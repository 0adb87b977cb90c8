/*
 * Answers the card's property reads from the last status received, the current language and the
 * chosen filter. Lists and texts are built anew on each read and not cached, so a change only has
 * to emit the signals that make the view read again. A new status or a change in the settings goes
 * through showAnew, while the filter announces only itself and the achievements. Until a status
 * arrives, the getters fall back to zero, empty or first-badge values.
 */
#include "ui/gamification/progress/summary_card_controller.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"
#include "utils/locale/number_format.h"

#include <algorithm>
#include <cmath>

namespace vellumora {

using namespace gamification;

// The translation function and settings_ both refer to the caller's object, so the settings must
// outlive this controller. The locale is asked for on each translation, which lets a language
// change take effect without replacing the function.
SummaryCardController::SummaryCardController(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings), translate_([&settings](const QString& key) {
          return TranslationService::translate(settings.locale(), key);
      })
{
    // Names and descriptions follow the interface language.
    connect(&settings, &ThemeProvider::changed, this, &SummaryCardController::showAnew);
}

void SummaryCardController::setStatus(GamificationStatus status)
{
    // Stored before the signals go out, because handlers may read the properties at once.
    status_ = std::move(status);
    showAnew();
}

// The achievements have a signal of their own since the filter changes them too. Both must be sent
// here, or the achievement list would keep the old status or language.
void SummaryCardController::showAnew()
{
    emit statusChanged();
    emit achievementsChanged();
}

void SummaryCardController::toggleHelp()
{
    helpOpen_ = !helpOpen_;
    emit helpOpenChanged();
}

void SummaryCardController::setFilter(const QString& filter)
{
    // Choosing the current filter again also ends here, so the view does not rebuild its list for
    // nothing.
    if (filter == filter_ || (filter != QLatin1String("all") && filter != QLatin1String("games")))
        return;
    filter_ = filter;
    emit filterChanged();
    emit achievementsChanged();
}

// Replaces only the texts; numbers and percentages still follow the locale of the settings.
void SummaryCardController::setTranslateForTests(Translate translate)
{
    translate_ = std::move(translate);
    showAnew();
}

int SummaryCardController::streakDays() const
{
    // A negative streak shows as 0. The comparison is made in 64 bits, before the value is
    // narrowed to int.
    return status_ ? int(std::max<std::int64_t>(status_->streak().current(), 0)) : 0;
}

QString SummaryCardController::hintKey() const
{
    // Without a status the level counts as 0, which leads to badge 0 and its hint.
    return progressHintKey(badgeIndexForStatusLevel(status_ ? status_->statusLevel() : 0));
}

QVariantList SummaryCardController::badges() const
{
    // The row is filled even without a status: level 0 gives four badges with the first one
    // earned.
    return badgeItems(status_ ? status_->statusLevel() : 0, translate_);
}

QVariantList SummaryCardController::tracks() const
{
    return status_ ? trackItems(*status_, translate_, settings_.locale()) : QVariantList();
}

bool SummaryCardController::goalShown() const
{
    // A yearly goal of 0 or less hides the goal section.
    return status_ && status_->config().readingGoalYearly() > 0;
}

double SummaryCardController::goalProgress() const
{
    return status_ ? status_->config().goalProgress() : 0.0;
}

QString SummaryCardController::goalPercent() const
{
    // Rounded down, so a progress of 0.996 reads as 99 and not as a goal already met.
    return NumberFormat::percent(std::floor(100.0 * goalProgress()), settings_.locale());
}

QString SummaryCardController::goalCounts() const
{
    if (!status_)
        return {};
    const GamificationConfig& config = status_->config();
    const AppLocale locale = settings_.locale();
    // The yearly goal is the number the text is counted by; the books done only fill a placeholder
    // and are therefore formatted beforehand.
    return TranslationService::plural(
        locale, QStringLiteral("goal_books_of"), config.readingGoalYearly(),
        {{QStringLiteral("done"), NumberFormat::count(config.readingGoalProgress(), locale)}});
}

// Looks at the whole status and not at the filter, so the section can be shown while the "games"
// filter leaves its list empty.
bool SummaryCardController::achievementsShown() const
{
    return status_ && status_->hasAchievements();
}

QVariantList SummaryCardController::achievements() const
{
    QVariantList out;
    if (!status_)
        return out;
    for (const QString& id : filterAchievements(status_->recentAchievements(), filter_))
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("name"), achievementName(id, translate_)},
                               {QStringLiteral("icon"), achievementIcon(id)}});
    return out;
}

// Also empty while there is no status. The rows pair the tier names with kLevelThresholds by
// position, so both must keep the same order.
QVariantMap SummaryCardController::levelInfo(const QString& trackKey) const
{
    const TrackInfo* info = trackByKey(trackKey);
    if (!info || !status_)
        return {};
    const TrackProgress& progress = progressOf(*status_, info->track);
    const QStringList tiers = trackTierNames(translate_);
    const AppLocale locale = settings_.locale();
    // Translated once for all rows. Each row fills in its own copy, because replace changes the
    // string it is called on.
    const QString rowText = translate_(QStringLiteral("track_level_threshold"));
    QVariantList rows;
    for (std::size_t i = 0; i < kLevelThresholds.size(); ++i) {
        const std::int64_t threshold = kLevelThresholds[i];
        // The two flags have different sources: reached compares the count, current compares the
        // level. A count of 60 reaches the rows for 25 and 50, while level 2 marks the second row,
        // i = 1. Level 0 or a level above 6 marks no row as current.
        rows.append(QVariantMap{
            {QStringLiteral("text"),
             QString(rowText)
                 .replace(QStringLiteral("{tier}"), tiers.value(int(i)))
                 .replace(QStringLiteral("{count}"), NumberFormat::count(threshold, locale))},
            {QStringLiteral("reached"), progress.current() >= threshold},
            {QStringLiteral("current"), progress.level() == std::int64_t(i) + 1},
        });
    }
    return {{QStringLiteral("name"), translate_(QString::fromLatin1(info->nameKey))},
            {QStringLiteral("color"), QColor::fromRgba(info->color)},
            {QStringLiteral("icon"), QString::fromLatin1(info->icon)},
            {QStringLiteral("current"), NumberFormat::count(progress.current(), locale)},
            {QStringLiteral("rows"), rows}};
}

QVariantList SummaryCardController::badgeItems(std::int64_t statusLevel, const Translate& translate)
{
    // Badges are earned in sequence: level 3 gives index 2, so badges 0, 1 and 2 are earned and
    // the last is not.
    const int reached = badgeIndexForStatusLevel(statusLevel);
    QVariantList out;
    for (int index = 0; index < kBadgeCount; ++index) {
        const BadgeInfo& badge = getBadgeInfo(index);
        out.append(QVariantMap{
            {QStringLiteral("index"), index},
            {QStringLiteral("earned"), index <= reached},
            {QStringLiteral("color"), QColor::fromRgba(badge.color)},
            {QStringLiteral("name"), badgeShortName(translate(QString::fromLatin1(badge.nameKey)))},
            {QStringLiteral("description"), translate(QString::fromLatin1(badge.descriptionKey))},
        });
    }
    return out;
}

QVariantList SummaryCardController::trackItems(const GamificationStatus& status,
                                               const Translate& translate, const AppLocale& locale)
{
    QVariantList out;
    // Qualified because the plain name would find the member tracks(), which needs an object and
    // returns the finished list.
    for (const TrackInfo& info : gamification::tracks()) {
        const TrackProgress& track = progressOf(status, info.track);
        out.append(QVariantMap{
            {QStringLiteral("key"), QString::fromLatin1(info.key)},
            {QStringLiteral("name"), translate(QString::fromLatin1(info.nameKey))},
            {QStringLiteral("description"), translate(QString::fromLatin1(info.descriptionKey))},
            {QStringLiteral("color"), QColor::fromRgba(info.color)},
            {QStringLiteral("icon"), QString::fromLatin1(info.icon)},
            {QStringLiteral("narrowIcon"), QString::fromLatin1(info.narrowIcon)},
            {QStringLiteral("level"), qint64(track.level())},
            {QStringLiteral("levelColor"), levelColor(track.level())},
            {QStringLiteral("progress"), std::clamp(track.progress(), 0.0, 1.0)},
            {QStringLiteral("countLine"), trackCountLine(track, locale)},
        });
    }
    return out;
}

} // namespace vellumora
