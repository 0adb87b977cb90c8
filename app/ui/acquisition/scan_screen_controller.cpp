#include "ui/acquisition/scan_screen_controller.h"

#include "data/repositories/book_repository.h"
#include "data/repositories/copy_repository.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/covers/cover_url_resolver.h"
#include "utils/locale/label_text.h"
#include "utils/text/isbn_validator.h"

#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QPointer>

#include <cmath>

namespace vellumora {

namespace {

constexpr int kQueuedSnackMs = 1000;
constexpr int kDuplicateSnackMs = 1000;
constexpr int kResultSnackMs = 2000;

using ffi_policy::errorText;

std::optional<QString> optionalTextOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    return value.toString();
}

nlohmann::ordered_json valueOf(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    return it == map.end() ? nlohmann::ordered_json() : *it;
}

std::optional<QString> optionalJsonText(const nlohmann::ordered_json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

nlohmann::ordered_json scannedTextOrNull(const QString& text)
{
    return text.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text.toStdString());
}

QCoro::Task<void> pause(int ms)
{
    if (ms <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

} // namespace

ScanArgs ScanArgs::fromMap(const QVariantMap& args)
{
    ScanArgs scan;
    scan.shelfId = optionalTextOf(args.value(QStringLiteral("shelfId")));
    scan.shelfName = optionalTextOf(args.value(QStringLiteral("shelfName")));
    scan.collectionId = optionalTextOf(args.value(QStringLiteral("collectionId")));
    scan.collectionName = optionalTextOf(args.value(QStringLiteral("collectionName")));
    scan.batchMode = args.value(QStringLiteral("batch")).toBool();
    return scan;
}

ScanScreenController::ScanScreenController(ScanArgs args, ScanServices services, QObject* parent)
    : QObject(parent), a_(std::move(args)), s_(std::move(services)), prompts_(new ViewPrompts(this))
{
}

void ScanScreenController::start()
{
    QPointer<ScanScreenController> self = this;
    runDetached([](QPointer<ScanScreenController> self) -> QCoro::Task<void> {
        bool online = true;
        try {
            online = co_await self->s_.isOnline();
        } catch (...) {
            co_return; // a failed check leaves the banner as it was
        }
        if (!self)
            co_return;
        self->offline_ = !online;
        emit self->changed();
    }(self));
}

QString ScanScreenController::destinationLabel() const
{
    return a_.shelfName.value_or(a_.collectionName.value_or(QString()));
}

QVariantList ScanScreenController::queue() const
{
    QVariantList rows;
    for (const BatchedBook& entry : batch_) {
        QVariantMap row{{QStringLiteral("isbn"), entry.isbn},
                        {QStringLiteral("title"), entry.title},
                        {QStringLiteral("coverUrl"), entry.coverUrl.value_or(QString())},
                        {QStringLiteral("existing"), entry.existingBook.has_value()}};
        // What the review sheet's fields start from.
        if (entry.bookData) {
            const nlohmann::ordered_json& data = *entry.bookData;
            const nlohmann::ordered_json year = valueOf(data, "publication_year");
            row.insert(QStringLiteral("fieldTitle"),
                       optionalJsonText(data, "title").value_or(QString()));
            row.insert(QStringLiteral("author"),
                       optionalJsonText(data, "author").value_or(QString()));
            row.insert(QStringLiteral("publisher"),
                       optionalJsonText(data, "publisher").value_or(QString()));
            row.insert(QStringLiteral("year"),
                       year.is_number_integer() ? QString::number(year.get<qint64>()) : QString());
        } else if (entry.existingBook) {
            row.insert(QStringLiteral("author"), entry.existingBook->author().value_or(QString()));
        }
        rows << row;
    }
    return rows;
}

void ScanScreenController::setIsbnText(const QString& text)
{
    if (text == isbnText_)
        return;
    isbnText_ = text;
    emit isbnTextChanged();
}

void ScanScreenController::submit()
{
    const QString text = isbnText_.trimmed();
    if (text.isEmpty())
        return;
    if (!IsbnValidator::isValid(text)) {
        runDetached(askAfterInvalid());
        return;
    }
    setIsbnText(QString());
    if (a_.batchMode)
        runDetached(handleBatchScan(text));
    else
        s_.close(text);
}

QCoro::Task<void> ScanScreenController::askAfterInvalid()
{
    QPointer<ScanScreenController> self = this;
    QString kind = QStringLiteral("invalidIsbn");
    const auto choice = co_await prompts_->ask(kind);
    if (!self || !choice)
        co_return;
    const QString action = choice->toString();
    if (action == QLatin1String("addManually")) {
        addManually(QString());
    } else if (action == QLatin1String("enterIsbn")) {
        QString inputKind = QStringLiteral("isbnInput");
        const auto typed = co_await prompts_->ask(inputKind);
        if (self && typed)
            self->submitTyped(typed->toString());
    }
}

void ScanScreenController::submitTyped(const QString& text)
{
    if (text.isEmpty())
        return;
    if (a_.batchMode)
        runDetached(handleBatchScan(text));
    else
        s_.open(QStringLiteral("/books/add"), {{QStringLiteral("isbn"), text}});
}

void ScanScreenController::addManually(const QString& isbn)
{
    QVariantMap args;
    if (!isbn.isEmpty()) {
        args.insert(QStringLiteral("isbn"), isbn);
        if (a_.shelfId)
            args.insert(QStringLiteral("shelfId"), *a_.shelfId);
        if (a_.collectionId)
            args.insert(QStringLiteral("collectionId"), *a_.collectionId);
    }
    s_.open(QStringLiteral("/books/add"), args);
}

void ScanScreenController::bottomAction()
{
    if (!a_.batchMode) {
        s_.open(QStringLiteral("/books/add"), {});
        return;
    }
    if (saving_)
        return;
    commit();
}

void ScanScreenController::commit()
{
    runDetached(commitBatch());
}

bool ScanScreenController::requestBack()
{
    if (!a_.batchMode)
        return true;
    if (saving_)
        return false;
    if (batch_.isEmpty())
        return true;
    runDetached(askDiscard());
    return false;
}

QCoro::Task<void> ScanScreenController::askDiscard()
{
    QPointer<ScanScreenController> self = this;
    QString kind = QStringLiteral("discard");
    QVariantMap args{{QStringLiteral("count"), int(batch_.size())}};
    const auto answer = co_await prompts_->ask(kind, args);
    if (self && answer && answer->toBool())
        self->s_.close(false);
}

nlohmann::ordered_json ScanScreenController::newBookData(const QString& isbn,
                                                         const nlohmann::ordered_json& found) const
{
    nlohmann::ordered_json data;
    data["title"] =
        optionalJsonText(found, "title").value_or(QStringLiteral("Unknown Title")).toStdString();
    data["author"] = optionalJsonText(found, "author").value_or(QString()).toStdString();
    data["isbn"] = isbn.toStdString();
    data["publisher"] = valueOf(found, "publisher");
    const auto year = valueOf(found, "year");
    data["publication_year"] = year.is_number_integer() ? year : nlohmann::ordered_json();
    data["cover_url"] = valueOf(found, "cover_url");
    data["summary"] = valueOf(found, "summary");
    data["reading_status"] = "to_read";
    if (a_.shelfId)
        data["subjects"] = nlohmann::ordered_json::array({a_.shelfId->toStdString()});
    return data;
}

QCoro::Task<void> ScanScreenController::handleBatchScan(QString isbn)
{
    if (processing_ || saving_)
        co_return;
    if (scanned_.contains(isbn)) {
        s_.snackBars.info(text("batch_scan_duplicate"), kDuplicateSnackMs);
        emit changed();
        co_return;
    }
    processing_ = true;
    emit changed();
    QPointer<ScanScreenController> self = this;
    std::exception_ptr failure;
    try {
        co_await processIsbn(isbn);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = errorText(failure);
        qWarning().noquote() << QStringLiteral("Batch scan error: ") + error;
        if (self)
            s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error"), error));
    }
    // The screen may have closed while a question was open.
    if (!self)
        co_return;
    co_await pause(pauseMs_);
    if (!self)
        co_return;
    processing_ = false;
    emit changed();
}

QCoro::Task<void> ScanScreenController::processIsbn(QString isbn)
{
    QPointer<ScanScreenController> self = this;
    std::optional<Book> existing = co_await s_.books.findBookByIsbn(isbn);
    if (!self)
        co_return;
    BatchedBook entry{isbn, isbn, std::nullopt, std::nullopt, std::nullopt};
    if (existing) {
        entry.title = existing->title();
        entry.coverUrl =
            CoverUrlResolver::resolveForLocal(existing->storedCoverUrl(), existing->isbn());
        // The veil goes before the question.
        processing_ = false;
        emit changed();
        QString kind = QStringLiteral("existingBook");
        QVariantMap args{{QStringLiteral("title"), entry.title},
                         {QStringLiteral("coverUrl"), entry.coverUrl.value_or(QString())}};
        const auto choice = co_await prompts_->ask(kind, args);
        if (!self || !choice || choice->toString() != QStringLiteral("addCopy"))
            co_return;
        entry.existingBook = std::move(existing);
    } else {
        const bool online = co_await s_.isOnline();
        if (!self)
            co_return;
        offline_ = !online;
        emit changed();
        std::optional<nlohmann::ordered_json> found;
        bool unreachable = false;
        try {
            found = co_await s_.lookup(isbn);
        } catch (const CataloguesOffline&) {
            unreachable = true;
        }
        if (!self)
            co_return;
        if (!found || !found->is_object()) {
            const QString kind =
                offline_ || unreachable ? QStringLiteral("offline") : QStringLiteral("notFound");
            QVariantMap args{{QStringLiteral("isbn"), isbn}};
            const auto action = co_await prompts_->ask(kind, args);
            if (self && action && action->toString() == QLatin1String("addManually"))
                addManually(isbn);
            co_return;
        }
        entry.title = optionalJsonText(*found, "title").value_or(QStringLiteral("Unknown Title"));
        entry.coverUrl = optionalJsonText(*found, "cover_url");
        entry.bookData = newBookData(isbn, *found);
    }
    scanned_.insert(isbn);
    ++addedCount_;
    lastAddedTitle_ = entry.title;
    const QString title = entry.title;
    batch_.append(std::move(entry));
    emit changed();
    s_.snackBars.success(QStringLiteral("✓ ") + title, kQueuedSnackMs);
}

void ScanScreenController::removeAt(int position)
{
    if (position < 0 || position >= batch_.size() || saving_)
        return;
    scanned_.remove(batch_.takeAt(position).isbn);
    addedCount_ = int(batch_.size());
    lastAddedTitle_ = batch_.isEmpty() ? std::nullopt : std::optional<QString>(batch_.last().title);
    emit changed();
}

void ScanScreenController::saveEntry(int position, const QString& title, const QString& author,
                                     const QString& publisher, const QString& year)
{
    if (position < 0 || position >= batch_.size())
        return;
    BatchedBook& entry = batch_[position];
    if (!entry.bookData)
        return;
    nlohmann::ordered_json& data = *entry.bookData;
    data["title"] = title.toStdString();
    data["author"] = author.toStdString();
    data["publisher"] = scannedTextOrNull(publisher);
    bool isNumber = false;
    const int number = year.trimmed().toInt(&isNumber);
    data["publication_year"] = isNumber ? nlohmann::ordered_json(number) : nlohmann::ordered_json();
    entry.title = title.isEmpty() ? entry.isbn : title;
    emit changed();
}

QCoro::Task<void> ScanScreenController::commitBatch()
{
    if (saving_)
        co_return;
    if (batch_.isEmpty()) {
        s_.close(false);
        co_return;
    }
    QPointer<ScanScreenController> self = this;
    saving_ = true;
    saveProgress_ = 0;
    emit changed();
    // The queue no longer changes: nothing removes entries while the commit runs.
    const QList<BatchedBook> entries = batch_;
    // An entry is filed whole even when the screen closes meanwhile: its steps use these copies,
    // and only the loop and the screen's own state look at the screen.
    const ScanArgs args = a_;
    const ScanServices services = s_;
    int filed = 0;
    int failed = 0;
    const auto joinCollection = [&args, &services](std::int64_t bookId) -> QCoro::Task<void> {
        if (!args.collectionId)
            co_return;
        try {
            co_await services.addToCollection(*args.collectionId, bookId);
        } catch (...) {
            qWarning().noquote() << QStringLiteral("Error adding to collection: ") +
                                        errorText(std::current_exception());
        }
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const BatchedBook& entry = entries[i];
        std::exception_ptr failure;
        try {
            if (entry.bookData) {
                const Book created = co_await services.books.createBook(*entry.bookData);
                if (created.id())
                    co_await joinCollection(*created.id());
            } else if (entry.existingBook && entry.existingBook->id()) {
                const Book& book = *entry.existingBook;
                const std::int64_t id = *book.id();
                const QStringList subjects = book.subjects().value_or(QStringList());
                if (args.shelfId && !subjects.contains(*args.shelfId)) {
                    nlohmann::ordered_json list = nlohmann::ordered_json::array();
                    for (const QString& subject : subjects)
                        list.push_back(subject.toStdString());
                    list.push_back(args.shelfId->toStdString());
                    nlohmann::ordered_json changes{{"subjects", list}};
                    co_await services.books.updateBook(id, changes);
                }
                co_await joinCollection(id);
                if (book.owned()) {
                    nlohmann::ordered_json copy{{"book_id", id}, {"status", "available"}};
                    co_await services.copies.createCopy(copy);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            ++failed;
            qWarning().noquote() << QStringLiteral("Error committing book \"%1\": %2")
                                        .arg(entry.title, errorText(failure));
        } else {
            ++filed;
        }
        if (!self)
            co_return;
        saveProgress_ = double(i + 1) / double(entries.size());
        emit changed();
    }
    if (filed > 0) {
        s_.markHubCatalogDirty();
        s_.refreshBooks();
        s_.markHasBooks();
    }
    if (failed > 0)
        s_.snackBars.warning(LabelText::join(text(LabelText::kKey), text("batch_scan_result"),
                                             QStringLiteral("%1 ✓, %2 ✗").arg(filed).arg(failed)),
                             kResultSnackMs);
    s_.close(filed > 0);
}

} // namespace vellumora
