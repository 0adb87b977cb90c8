/*
 * Counts running catalogue loads through move-only handles, so that a caller can announce a change
 * and wait until the count is back at zero.
 */
#include "providers/book_refresh_notifier.h"

#include <QCoro/QCoroSignal>

#include <utility>

namespace vellumora {

BookRefreshNotifier::Load::Load(BookRefreshNotifier& notifier) : notifier_(&notifier)
{
    ++notifier.loadsRunning_;
}

BookRefreshNotifier::Load::~Load()
{
    end();
}

BookRefreshNotifier::Load::Load(Load&& other) noexcept
    : notifier_(std::exchange(other.notifier_, {}))
{
}

BookRefreshNotifier::Load& BookRefreshNotifier::Load::operator=(Load&& other) noexcept
{
    if (this != &other) {
        end();
        notifier_ = std::exchange(other.notifier_, {});
    }
    return *this;
}

void BookRefreshNotifier::Load::end()
{
    // Clearing the pointer first makes a second end() harmless, and a destroyed notifier reads as
    // null.
    BookRefreshNotifier* notifier = std::exchange(notifier_, {}).data();
    if (!notifier)
        return;
    if (--notifier->loadsRunning_ == 0)
        emit notifier->settled();
}

void BookRefreshNotifier::refresh()
{
    ++refreshCount_;
    emit changed();
}

QCoro::Task<void> BookRefreshNotifier::refreshAndSettle(std::chrono::milliseconds cap)
{
    QPointer self(this);
    refresh();
    // Lists that reload from changed() have raised the count by now. With none running, settled()
    // might not come, and the wait would last the whole cap.
    if (!self || loadsRunning_ == 0)
        co_return;
    co_await qCoro(this, &BookRefreshNotifier::settled, cap);
}

} // namespace vellumora
