#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>

namespace vellumora {

// Tells the list screens that the catalogue changed: whoever saves, deletes or gives back a book
// calls refresh(); the book list and the collection list listen to changed() while they are
// shown and reload. A list holds a Load while it reads the catalogue, so that whoever changed
// it can wait until what the lists show has caught up (refreshAndSettle).
class BookRefreshNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // One list's reading of the catalogue, counted from loadStarted() until it goes.
    class Load
    {
    public:
        Load() = default;
        explicit Load(BookRefreshNotifier& notifier);
        ~Load();
        Load(Load&& other) noexcept;
        Load& operator=(Load&& other) noexcept;
        Load(const Load&) = delete;
        Load& operator=(const Load&) = delete;

    private:
        void end();
        QPointer<BookRefreshNotifier> notifier_;
    };

    // Counts the refresh, then notifies every listener before it returns.
    void refresh();
    int refreshCount() const { return refreshCount_; }

    Load loadStarted() { return Load(*this); }
    int loadsRunning() const { return loadsRunning_; }
    // refresh(), then waits until no list is reading the catalogue any more, at most `cap`: a
    // list that is not shown reads nothing, and one that never ends is not waited for.
    QCoro::Task<void> refreshAndSettle(std::chrono::milliseconds cap);

signals:
    void changed();
    // The last running load ended.
    void settled();

private:
    int refreshCount_ = 0;
    int loadsRunning_ = 0;
};

} // namespace vellumora
