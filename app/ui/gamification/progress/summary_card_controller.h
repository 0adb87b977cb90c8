#pragma once

#include "models/gamification/gamification_status.h"
#include "ui/gamification/progress/gamification_tables.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class ThemeProvider;

// The progress card: what it shows of the last status its host handed it (streak, badges,
// tracks, reading goal, recent achievements), and its own two pieces of view state, the help
// panel and the achievement filter, which a new status leaves as they are. It computes no level
// or count itself.
class SummaryCardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the card's host")
    Q_PROPERTY(bool hasStatus READ hasStatus NOTIFY statusChanged)
    Q_PROPERTY(bool helpOpen READ helpOpen NOTIFY helpOpenChanged)
    Q_PROPERTY(QString filter READ filter NOTIFY filterChanged)
    Q_PROPERTY(int streakDays READ streakDays NOTIFY statusChanged)
    Q_PROPERTY(QString hintKey READ hintKey NOTIFY statusChanged)
    // {index, earned, color, name, description} for the four badges.
    Q_PROPERTY(QVariantList badges READ badges NOTIFY statusChanged)
    // {key, name, description, color, icon, narrowIcon, level, levelColor, progress, countLine}.
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY statusChanged)
    Q_PROPERTY(bool goalShown READ goalShown NOTIFY statusChanged)
    Q_PROPERTY(double goalProgress READ goalProgress NOTIFY statusChanged)
    Q_PROPERTY(QString goalPercent READ goalPercent NOTIFY statusChanged)
    Q_PROPERTY(QString goalCounts READ goalCounts NOTIFY statusChanged)
    Q_PROPERTY(bool achievementsShown READ achievementsShown NOTIFY statusChanged)
    // {id, name, icon} of the achievements the filter keeps, in the order received.
    Q_PROPERTY(QVariantList achievements READ achievements NOTIFY achievementsChanged)

public:
    using Translate = gamification::Translate;

    explicit SummaryCardController(const ThemeProvider& settings, QObject* parent = nullptr);

    // The status to show from now on; the help panel and the filter stay.
    void setStatus(GamificationStatus status);
    const std::optional<GamificationStatus>& status() const { return status_; }

    Q_INVOKABLE void toggleHelp();
    // "all" or "games"; any other key is ignored.
    Q_INVOKABLE void setFilter(const QString& filter);
    // The level dialog of a track: {name, color, icon, current, rows: [{text, reached, current}]};
    // empty for an unknown key.
    Q_INVOKABLE QVariantMap levelInfo(const QString& trackKey) const;

    bool hasStatus() const { return status_.has_value(); }
    bool helpOpen() const { return helpOpen_; }
    QString filter() const { return filter_; }
    int streakDays() const;
    QString hintKey() const;
    QVariantList badges() const;
    QVariantList tracks() const;
    bool goalShown() const;
    double goalProgress() const;
    QString goalPercent() const;
    QString goalCounts() const;
    bool achievementsShown() const;
    QVariantList achievements() const;

    // The badge row for an overall level and the track row for a status, as the elements take
    // them (the celebrations' test screen builds them too).
    static QVariantList badgeItems(std::int64_t statusLevel, const Translate& translate);
    static QVariantList trackItems(const GamificationStatus& status, const Translate& translate,
                                   const AppLocale& locale);

    void setTranslateForTests(Translate translate);

signals:
    void statusChanged();
    void helpOpenChanged();
    void filterChanged();
    void achievementsChanged();

private:
    // Every shown text and list is read again (a new status or language).
    void showAnew();

    const ThemeProvider& settings_;
    Translate translate_;
    std::optional<GamificationStatus> status_;
    bool helpOpen_ = false;
    QString filter_ = QStringLiteral("all");
};

} // namespace vellumora
