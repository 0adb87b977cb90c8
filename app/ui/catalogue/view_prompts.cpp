/*
 * Lets a coroutine put a question to the view and sleep until it is settled. ask() stores a
 * numbered entry, emits requested and waits; answer() and dismiss() both go through finish(),
 * which removes the entry, stores the value and queues the wake-up. The entry is shared, so it
 * outlives its place in the map.
 */
#include "ui/catalogue/view_prompts.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace vellumora {

ViewPrompts::~ViewPrompts()
{
    for (const auto& pending : std::as_const(pending_)) {
        // Done without a value, so the asker gets none. The queued call holds the entry, not this
        // object.
        pending->done = true;
        resumeLater(pending);
    }
}

QCoro::Task<std::optional<QVariant>> ViewPrompts::ask(QString kind, QVariantMap args)
{
    const int serial = nextSerial_++;
    auto pending = std::make_shared<Pending>();
    pending->kind = kind;
    pending->args = args;
    pending_.insert(serial, pending);
    emit requested(serial, kind, args);
    // If a handler of requested has already answered, the entry is done and this does not suspend.
    // After the wait, touch no member: the object may be gone.
    const Awaiter awaiter{pending.get()};
    std::optional<QVariant> value = co_await awaiter;
    co_return value;
}

void ViewPrompts::answer(int serial, const QVariant& value)
{
    // A view answering "undefined" dismissed its sheet.
    if (!value.isValid())
        finish(serial, std::nullopt);
    else
        finish(serial, value);
}

void ViewPrompts::dismiss(int serial)
{
    finish(serial, std::nullopt);
}

QList<ViewPrompts::Open> ViewPrompts::open() const
{
    QList<Open> list;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
        list.append({it.key(), it.value()->kind, it.value()->args});
    std::sort(list.begin(), list.end(),
              [](const Open& a, const Open& b) { return a.serial < b.serial; });
    return list;
}

void ViewPrompts::finish(int serial, std::optional<QVariant> value)
{
    const auto pending = pending_.take(serial);
    // A second answer to the same serial finds no entry and is ignored.
    if (!pending || pending->done)
        return;
    pending->value = std::move(value);
    pending->done = true;
    resumeLater(pending);
    emit settled(serial);
}

void ViewPrompts::resumeLater(const std::shared_ptr<Pending>& pending)
{
    // Resumed from the event loop, never inside the view's handler that answered.
    if (!pending->waiter)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending] {
            if (auto waiter = std::exchange(pending->waiter, {}))
                waiter.resume();
        },
        Qt::QueuedConnection);
}

} // namespace vellumora
