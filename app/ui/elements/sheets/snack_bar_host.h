#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

// The one floating message of the window. It lives with the application state, so a message
// shown just before a navigation survives the page that showed it. Every message hides the one
// showing first; each goes after its duration (a loading message after 300 s at the latest),
// except a persistent one, which stays until its action runs or the user dismisses it.
class SnackBarHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The snack-bar host is made by the application state")
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(int serial READ serial NOTIFY changed)
    // The label of the message's action button; empty when it has none.
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // The message stays until the user acts on it or closes it (the bar shows a close button).
    Q_PROPERTY(bool persistent READ persistent NOTIFY changed)

public:
    static constexpr int kSuccessMs = 3000;
    static constexpr int kErrorMs = 5000;
    static constexpr int kInfoMs = 3000;
    static constexpr int kLoadingMs = 300000;

    using Clock = std::function<qint64()>; // milliseconds
    explicit SnackBarHost(Clock clock = {}, QObject* parent = nullptr);

    Q_INVOKABLE void success(const QString& message, int durationMs = kSuccessMs);
    Q_INVOKABLE void error(const QString& message);
    Q_INVOKABLE void info(const QString& message, int durationMs = kInfoMs);
    // A partial result: shown in orange.
    Q_INVOKABLE void warning(const QString& message, int durationMs = kInfoMs);
    Q_INVOKABLE void loading(const QString& message);
    // An info message with a button labelled `actionLabel` that runs `action` once and hides it.
    void infoWithAction(const QString& message, const QString& actionLabel,
                        std::function<void()> action, int durationMs = kInfoMs);
    // The same, staying until the action runs or the user closes it.
    void persistentWithAction(const QString& message, const QString& actionLabel,
                              std::function<void()> action);
    Q_INVOKABLE void runAction();
    Q_INVOKABLE void hide();

    // Hides the message when its time is up; the host's timer calls it, tests call it after
    // moving their clock.
    void checkExpiry();

    bool showing() const { return showing_; }
    const QString& kind() const { return kind_; }
    const QString& message() const { return message_; }
    QString icon() const;
    int serial() const { return serial_; }
    const QString& actionLabel() const { return actionLabel_; }
    bool persistent() const { return persistent_; }
    qint64 deadline() const { return deadline_; }

signals:
    void changed();

private:
    void show(const QString& kind, const QString& message, int durationMs,
              const QString& actionLabel = {}, std::function<void()> action = nullptr,
              bool persistent = false);

    Clock clock_;
    QTimer timer_;
    bool showing_ = false;
    bool persistent_ = false;
    QString kind_;
    QString message_;
    QString actionLabel_;
    std::function<void()> action_;
    int serial_ = 0;
    qint64 deadline_ = 0;
};

} // namespace vellumora
