/*
 * Shows one message at a time and takes it down when its deadline passes. The message methods all
 * lead into show(), which hides the old message, fills the fields and, unless the message is
 * persistent, starts the one-shot timer. The timer calls checkExpiry(), which compares the clock
 * with the deadline and either hides the message or waits on. Of the fields, hiding changes only
 * the showing flag, so the text stays readable until the next message.
 */
#include "ui/elements/sheets/snack_bar_host.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace vellumora {

SnackBarHost::SnackBarHost(Clock clock, QObject* parent)
    : QObject(parent),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SnackBarHost::checkExpiry);
}

void SnackBarHost::success(const QString& message, int durationMs)
{
    show(QStringLiteral("success"), message, durationMs);
}

void SnackBarHost::error(const QString& message)
{
    show(QStringLiteral("error"), message, kErrorMs);
}

void SnackBarHost::info(const QString& message, int durationMs)
{
    show(QStringLiteral("info"), message, durationMs);
}

void SnackBarHost::warning(const QString& message, int durationMs)
{
    show(QStringLiteral("warning"), message, durationMs);
}

void SnackBarHost::loading(const QString& message)
{
    show(QStringLiteral("loading"), message, kLoadingMs);
}

void SnackBarHost::infoWithAction(const QString& message, const QString& actionLabel,
                                  std::function<void()> action, int durationMs)
{
    show(QStringLiteral("info"), message, durationMs, actionLabel, std::move(action));
}

void SnackBarHost::persistentWithAction(const QString& message, const QString& actionLabel,
                                        std::function<void()> action)
{
    show(QStringLiteral("info"), message, 0, actionLabel, std::move(action), true);
}

void SnackBarHost::runAction()
{
    // Taken first: the action may show a message of its own.
    std::function<void()> action = std::move(action_);
    // A moved-from function has no defined content; emptied here, a second call finds nothing to
    // run.
    action_ = nullptr;
    hide();
    if (action)
        action();
}

void SnackBarHost::show(const QString& kind, const QString& message, int durationMs,
                        const QString& actionLabel, std::function<void()> action, bool persistent)
{
    // The one showing goes first, whatever it was.
    hide();
    // Decided before the move below takes `action` away: without an action the label stays empty.
    actionLabel_ = action ? actionLabel : QString();
    action_ = std::move(action);
    kind_ = kind;
    message_ = message;
    showing_ = true;
    persistent_ = persistent;
    // Tells two messages with the same text apart.
    ++serial_;
    // A negative duration counts as 0, so the message goes as soon as the event loop handles the
    // timer.
    deadline_ =
        persistent ? std::numeric_limits<qint64>::max() : clock_() + std::max(0, durationMs);
    if (!persistent)
        timer_.start(std::max(0, durationMs));
    emit changed();
}

void SnackBarHost::hide()
{
    timer_.stop();
    if (!showing_)
        return;
    showing_ = false;
    emit changed();
}

void SnackBarHost::checkExpiry()
{
    if (!showing_ || persistent_)
        return;
    // The timer and the clock need not agree: with a deadline of 3000 and a clock at 2990, the
    // message waits 10 ms more.
    const qint64 left = deadline_ - clock_();
    if (left <= 0) {
        hide();
        return;
    }
    // The cap keeps the 64-bit remainder within the timer's int.
    timer_.start(int(std::min<qint64>(left, kLoadingMs)));
}

QString SnackBarHost::icon() const
{
    if (kind_ == QLatin1String("success"))
        return QStringLiteral("check_circle_outline");
    if (kind_ == QLatin1String("error"))
        return QStringLiteral("error_outline");
    if (kind_ == QLatin1String("info"))
        return QStringLiteral("info_outline");
    if (kind_ == QLatin1String("warning"))
        return QStringLiteral("warning");
    // Reached by a loading message, and before any message was shown.
    return {};
}

} // namespace vellumora
