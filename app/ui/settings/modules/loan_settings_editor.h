#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class FfiService;

// The core's loan rules on the settings page: the default duration (1 to 365 days), whether a
// loan may take its own duration, and the reminder (1 to 10 days before the due date).
//
// A change shows at once and goes to the core; one write is under way at a time and the newest
// values wait behind it, so quick presses end with what the user chose last. A write the core did
// not take puts back what the core holds and reports `error_update: …`.
class LoanSettingsEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(int durationDays READ durationDays NOTIFY changed)
    Q_PROPERTY(bool perBook READ perBook NOTIFY changed)
    Q_PROPERTY(int reminderDays READ reminderDays NOTIFY changed)
    // "21 days", "1 day" in the interface language.
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY changed)
    Q_PROPERTY(bool canShortenDuration READ canShortenDuration NOTIFY changed)
    Q_PROPERTY(bool canLengthenDuration READ canLengthenDuration NOTIFY changed)
    Q_PROPERTY(bool canRemindLater READ canRemindLater NOTIFY changed)
    Q_PROPERTY(bool canRemindEarlier READ canRemindEarlier NOTIFY changed)

public:
    static constexpr int kMinDuration = 1;
    static constexpr int kMaxDuration = 365;
    static constexpr int kMinReminder = 1;
    static constexpr int kMaxReminder = 10;
    static constexpr int kLongPressStep = 7;

    struct Values
    {
        int durationDays = 21;
        bool perBook = false;
        int reminderDays = 2;
        bool operator==(const Values&) const = default;
    };
    // The form of a counted text for `count`, "{count}" filled.
    using Count = std::function<QString(const QString& key, qint64 count)>;
    // `error` reports a refused write with the error's text.
    LoanSettingsEditor(FfiService& ffi, Count count,
                       std::function<void(const QString& error)> error, QObject* parent = nullptr);

    bool loaded() const { return loaded_; }
    int durationDays() const { return shown_.durationDays; }
    bool perBook() const { return shown_.perBook; }
    int reminderDays() const { return shown_.reminderDays; }
    QString durationText() const { return daysText(shown_.durationDays); }
    QString reminderText() const { return daysText(shown_.reminderDays); }
    bool canShortenDuration() const { return shown_.durationDays > kMinDuration; }
    bool canLengthenDuration() const { return shown_.durationDays < kMaxDuration; }
    bool canRemindLater() const { return shown_.reminderDays > kMinReminder; }
    bool canRemindEarlier() const { return shown_.reminderDays < kMaxReminder; }
    // Whether a write is under way or waiting.
    bool busy() const { return writing_; }

    // The interface language changed: the texts follow.
    void retranslate() { emit changed(); }
    // Reads the core's values; a failure is logged and keeps the ones shown. Loaded either way.
    QCoro::Task<void> load();

    Q_INVOKABLE void decreaseDuration();
    Q_INVOKABLE void increaseDuration();
    // The long press on the duration: a week less, never below one day.
    Q_INVOKABLE void shortenDurationByWeek();
    Q_INVOKABLE void setPerBook(bool on);
    Q_INVOKABLE void decreaseReminder();
    Q_INVOKABLE void increaseReminder();

signals:
    void changed();
    // The last write ended (tests wait for it).
    void settled();

private:
    enum class Field { Duration, PerBook, Reminder };
    void change(Values values, Field field);
    QString daysText(int days) const;
    QCoro::Task<void> writeNewest();

    FfiService& ffi_;
    Count count_;
    std::function<void(const QString&)> error_;
    Values shown_;
    // What the core holds as far as this page knows.
    Values stored_;
    bool loaded_ = false;
    bool writing_ = false;
    bool pending_ = false;
    Field lastField_ = Field::Duration;
};

} // namespace vellumora
