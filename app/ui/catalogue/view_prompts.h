#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <memory>
#include <optional>

namespace vellumora {

// The sheets, dialogs and pickers a controller opens in its view, as awaitable questions: the
// controller asks (kind + arguments), the view shows what the kind names and answers with the
// value chosen or dismisses. Make it a child of the controller: when it goes, every open
// question ends with none after the controller is gone, so no flow resumes on a dead screen.
class ViewPrompts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen's controller")

public:
    explicit ViewPrompts(QObject* parent = nullptr) : QObject(parent) {}
    ~ViewPrompts() override;

    // The value the view answered, or none when it was dismissed.
    QCoro::Task<std::optional<QVariant>> ask(QString kind, QVariantMap args = {});

    Q_INVOKABLE void answer(int serial, const QVariant& value);
    Q_INVOKABLE void dismiss(int serial);

    // The questions not answered yet, oldest first: {serial, kind, args}.
    struct Open
    {
        int serial;
        QString kind;
        QVariantMap args;
    };
    QList<Open> open() const;

signals:
    void requested(int serial, const QString& kind, const QVariantMap& args);
    // The question ended (answered, dismissed, or withdrawn by code): a view still showing it
    // closes it.
    void settled(int serial);

private:
    struct Pending
    {
        QString kind;
        QVariantMap args;
        std::optional<QVariant> value;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    // Holds a plain pointer (the asking frame keeps the question alive): GCC 12 may destroy a
    // co_await operand twice, so the awaiter must have nothing to destroy.
    struct Awaiter
    {
        Pending* pending;
        bool await_ready() const { return pending->done; }
        void await_suspend(std::coroutine_handle<> handle) const { pending->waiter = handle; }
        std::optional<QVariant> await_resume() const { return pending->value; }
    };

    void finish(int serial, std::optional<QVariant> value);
    static void resumeLater(const std::shared_ptr<Pending>& pending);

    int nextSerial_ = 1;
    QHash<int, std::shared_ptr<Pending>> pending_;
};

} // namespace vellumora
