#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <coroutine>
#include <functional>
#include <memory>

namespace vellumora {

class HubDirectoryProvider;
class SheetHost;
class SnackBarHost;

// The hub recovery code of this library, formatted, with a copy button.
class RecoveryCodeDisplayController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recovery code sheet")
    Q_PROPERTY(QString code READ code CONSTANT)

public:
    using Copy = std::function<void(const QString&)>;

    RecoveryCodeDisplayController(QString code, Copy copy, SnackBarHost& snackBars,
                                  std::function<QString(const QString&)> translate,
                                  QObject* parent = nullptr);
    ~RecoveryCodeDisplayController() override;

    // The code the hub directory holds for this registration, or the notice that there is none.
    static QCoro::Task<void> show(SheetHost& sheets, SnackBarHost& snackBars,
                                  HubDirectoryProvider& hub, Copy copy,
                                  std::function<QString(const QString&)> translate);

    const QString& code() const { return code_; }
    // The formatted code, hyphens included, then the notice.
    Q_INVOKABLE void copy();

private:
    QString code_;
    Copy copy_;
    SnackBarHost& snackBars_;
    std::function<QString(const QString&)> translate_;
};

// The input of a recovery code in three groups of four and the recovery of the registration with
// it. The groups are kept as bytes and wiped once sent and when the sheet goes.
class RecoveryCodeInputController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the recovery code sheet")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    static constexpr int kGroupLength = 4;

    struct Deps
    {
        std::function<QCoro::Task<QString>()> libraryUuid;
        std::function<QCoro::Task<bool>(QString uuid, QString code)> recover;
        std::function<QString(const QString&)> translate;
    };
    struct State
    {
        bool recovered = false;
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    RecoveryCodeInputController(Deps deps, std::function<void()> close, QObject* parent = nullptr);
    ~RecoveryCodeInputController() override;

    // Opens the sheet; true once a recovery succeeded, false however else it closes.
    static QCoro::Task<bool> ask(SheetHost& sheets, Deps deps);

    // A group's field changed. Answers the text the field keeps (cut to four characters); the
    // focus moves on when the first or second group reaches four.
    Q_INVOKABLE QString setGroup(int index, const QString& text);
    Q_INVOKABLE void submit();
    QCoro::Task<void> submitCode();

    bool busy() const { return busy_; }
    const QString& error() const { return error_; }
    const std::shared_ptr<State>& state() const { return state_; }

signals:
    void changed();
    void focusGroup(int index);

private:
    void wipe();
    void finish(bool recovered);

    Deps deps_;
    std::function<void()> close_;
    std::array<QByteArray, 3> groups_;
    bool busy_ = false;
    QString error_;
    std::shared_ptr<State> state_;
};

} // namespace vellumora
