/*
 * Turns scores, durations and achievement ids into the Qt texts that the game models hold or show.
 */
#include "models/games/game_leaderboard_entry.h"

#include <cmath>

namespace vellumora {

QString gameScoreText(double score)
{
    // std::llround has no defined result for NaN or an infinity, so these are answered before any
    // rounding.
    if (!std::isfinite(score))
        return QStringLiteral("0");
    return QString::number(std::llround(score));
}

QString gameClockText(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const auto minutes = static_cast<long long>(std::trunc(seconds / 60));
    double rest = std::fmod(seconds, 60);
    if (rest < 0)
        rest += 60;
    // Cut, not rounded: a rest of 59.9 shows as 59, where rounding would put 60 in the seconds
    // place.
    const auto wholeSeconds = static_cast<int>(std::trunc(rest));
    return QStringLiteral("%1:%2")
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(wholeSeconds, 2, 10, QLatin1Char('0'));
}

QStringList gameAchievementIds(const std::vector<std::string>& ids)
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string& id : ids)
        out.append(QString::fromStdString(id));
    return out;
}

} // namespace vellumora
