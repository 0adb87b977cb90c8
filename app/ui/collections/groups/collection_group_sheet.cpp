/*
 * Turns a sheet shown in QML into an awaitable question. show() stores the contents, opens the
 * sheet and waits in answerTo(), and the view's calls all end in answer(), which closes the sheet
 * and emits the signal that resumes the wait. A serial number ties each answer to its own show().
 */
#include "ui/collections/groups/collection_group_sheet.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

namespace {

// Negative, so neither value can be mistaken for a row.
constexpr int kCollectionPage = -1;
constexpr int kNoChoice = -2;

} // namespace

CollectionGroupSheet::CollectionGroupSheet(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
}

QString CollectionGroupSheet::viewAllLabel() const
{
    return TranslationService::translate(settings_.locale(), QStringLiteral("collection_view_all"));
}

QCoro::Task<std::optional<CollectionGroupSheet::Choice>>
CollectionGroupSheet::show(std::optional<Collection> collection, QString name, QList<Book> books,
                           int owned)
{
    // Must run before serial_ is raised, so that the earlier show() receives this dismissal under
    // its own number.
    if (open_)
        answer(kNoChoice);
    const AppLocale& locale = settings_.locale();
    // Takes the size before books is moved into the model.
    countLine_ = TranslationService::plural(locale, QStringLiteral("owned_count"), owned) +
                 QStringLiteral("  -  ") +
                 TranslationService::plural(locale, QStringLiteral("books_count"), books.size());
    name_ = std::move(name);
    collection_ = std::move(collection);
    books_.setBooks(std::move(books));
    open_ = true;
    emit changed();
    return answerTo(++serial_);
}

// Kept apart from show(): GCC 12 mis-compiles the literal lists of its texts inside a coroutine.
QCoro::Task<std::optional<CollectionGroupSheet::Choice>> CollectionGroupSheet::answerTo(int serial)
{
    QPointer<CollectionGroupSheet> self(this);
    while (true) {
        const auto result = co_await qCoro(this, &CollectionGroupSheet::answered);
        if (!self)
            co_return std::nullopt;
        const auto& [answeredSerial, row] = result;
        // The signal reaches every waiting coroutine, so one meant for another show() is passed
        // over.
        if (answeredSerial != serial)
            continue;
        if (row == kNoChoice)
            co_return std::nullopt;
        // Row 4 gives a choice with bookRow 4; -1 gives a choice with no row.
        co_return Choice{row >= 0 ? std::optional<int>(row) : std::nullopt};
    }
}

void CollectionGroupSheet::answer(int row)
{
    if (!open_)
        return;
    // Cleared first, so a second answer to the same sheet is ignored.
    open_ = false;
    emit changed();
    emit answered(serial_, row);
}

void CollectionGroupSheet::chooseBook(int row)
{
    // Keeps the negative markers from coming in as rows.
    if (row >= 0 && row < books_.count())
        answer(row);
}

void CollectionGroupSheet::viewAll()
{
    if (collection_)
        answer(kCollectionPage);
}

void CollectionGroupSheet::dismiss()
{
    answer(kNoChoice);
}

} // namespace vellumora
