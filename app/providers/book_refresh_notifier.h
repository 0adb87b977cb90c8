#pragma once

#include <QObject>

namespace vellumora {

// Tells the list screens that the catalogue changed: whoever saves, deletes or gives back a book
// calls refresh(); the book list and the collection list listen to changed() while they are
// shown and reload.
class BookRefreshNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Counts the refresh, then notifies every listener before it returns.
    void refresh();
    int refreshCount() const { return refreshCount_; }

signals:
    void changed();

private:
    int refreshCount_ = 0;
};

} // namespace vellumora
