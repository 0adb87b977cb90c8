/*
 * Takes a reading list as text from a file or the clipboard, checks it, offers a preview and
 * imports it as a collection. Both sources lead to processYaml(), which fills text_,
 * validationError_ and preview_; view() derives the page's state from the first two and importing_
 * instead of storing it. importNow() goes ahead only with a text that passed the check. The file
 * prompt and the import are coroutines that test a QPointer after waiting, before they use members
 * again.
 */
#include "ui/collections/import/import_shared_list_controller.h"

#include "services/bridge/ffi_service_policy.h"
#include "services/import_export/collection_import_service.h"
#include "services/import_export/reading_list_reader.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>

namespace vellumora {

namespace {

constexpr int kSnackMs = 4000;

const QString kTitle = QStringLiteral("title");
const QString kDescription = QStringLiteral("description");
const QString kBookCount = QStringLiteral("bookCount");
const QString kContributor = QStringLiteral("contributor");

} // namespace

ImportSharedListController::ImportSharedListController(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services)), prompts_(new ViewPrompts(this))
{
}

QString
ImportSharedListController::text(const char* key,
                                 const std::vector<std::pair<QString, QString>>& params) const
{
    return s_.translate(QString::fromLatin1(key), params);
}

QString ImportSharedListController::view() const
{
    // The order matters: text_ stays set during an import, so importing_ has to be tested first.
    if (importing_)
        return QStringLiteral("importing");
    // Tests whether a text is set, not whether it has content: an empty text still counts as a
    // chosen list.
    if (!text_)
        return QStringLiteral("start");
    return validationError_ ? QStringLiteral("invalid") : QStringLiteral("preview");
}

QString ImportSharedListController::previewTitle() const
{
    const QString title = preview_.value(kTitle).toString();
    return title.isEmpty() ? text("untitled_list") : title;
}

QString ImportSharedListController::previewDescription() const
{
    return preview_.value(kDescription).toString();
}

int ImportSharedListController::bookCount() const
{
    // The -1 tells a preview without a count apart from a list of 0 books.
    return preview_.contains(kBookCount) ? preview_.value(kBookCount).toInt() : -1;
}

QString ImportSharedListController::contributor() const
{
    return preview_.value(kContributor).toString();
}

void ImportSharedListController::setStatus(const QString& status)
{
    if (status == status_)
        return;
    // The offered options are also the accepted values: a status not among them is ignored without
    // a signal.
    for (const QVariant& option : statusOptions()) {
        if (option.toMap().value(QStringLiteral("value")).toString() == status) {
            status_ = status;
            emit changed();
            return;
        }
    }
}

QVariantList ImportSharedListController::statusOptions()
{
    const auto option = [](const char* value, const char* key, const char* icon) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("labelKey"), QString::fromLatin1(key)},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)}};
    };
    return {option("owned", "status_owned", "inventory_2"),
            option("to_read", "status_to_read", "bookmark"),
            option("wanting", "status_wanted", "favorite")};
}

void ImportSharedListController::pickFile()
{
    runDetached(pickFileNow());
}

QCoro::Task<void> ImportSharedListController::pickFileNow()
{
    QPointer self(this);
    const std::optional<QVariant> chosen = co_await prompts_->ask(QStringLiteral("chooseListFile"));
    // Closing the prompt without an answer or with an empty one leaves the current list and
    // preview as they are.
    if (!self || !chosen || chosen->toString().isEmpty())
        co_return;
    readFile(chosen->toString());
}

void ImportSharedListController::readFile(const QString& address)
{
    const QUrl url(address);
    const QString path = url.isLocalFile() ? url.toLocalFile() : address;
    try {
        // The size first: a list over the limit is refused without reading it.
        const QFileInfo info(path);
        if (info.exists() && info.size() > ReadingListReader::kMaxBytes) {
            // Set but empty, so that view() gives "invalid" and not "start"; the error below also
            // keeps importNow() from running.
            text_ = QString();
            preview_.clear();
            validationError_ = QStringLiteral("The list is larger than 1 MiB");
            emit changed();
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        // Bounds the memory used even if the file grew after the size check or reports no true
        // size. The one extra byte keeps a longer file distinguishable from one exactly at the
        // limit.
        const QByteArray bytes = file.read(ReadingListReader::kMaxBytes + 1);
        // The decoder remembers invalid bytes, where QString::fromUtf8() would replace them
        // without a sign.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString list = utf8.decode(bytes);
        // Throwing here skips processYaml(), so an earlier list and its preview remain while the
        // message is shown.
        if (utf8.hasError())
            throw std::runtime_error("the file is not UTF-8 text");
        processYaml(list);
    } catch (const std::exception& e) {
        s_.snackBars.info(LabelText::join(text(LabelText::kKey), text("error_reading_file"),
                                          QString::fromUtf8(e.what())),
                          kSnackMs);
    }
}

void ImportSharedListController::pasteFromClipboard()
{
    try {
        const QString list = s_.clipboardText();
        // Text of nothing but whitespace counts as empty, and a list taken before is kept.
        if (list.trimmed().isEmpty()) {
            s_.snackBars.info(text("clipboard_empty"), kSnackMs);
            return;
        }
        processYaml(list);
    } catch (const std::exception& e) {
        s_.snackBars.info(LabelText::join(text(LabelText::kKey), text("error_reading_clipboard"),
                                          QString::fromUtf8(e.what())),
                          kSnackMs);
    }
}

void ImportSharedListController::processYaml(const QString& list)
{
    const QString language = s_.language();
    // An empty result means the list was accepted. The preview is asked for in either case, and
    // all three members are replaced before changed() makes the page read them.
    validationError_ = CollectionImportService::validateYaml(list);
    preview_ = CollectionImportService::getPreview(list, language);
    text_ = list;
    emit changed();
}

void ImportSharedListController::chooseDifferentFile()
{
    // Clearing the text brings view() back to "start"; the chosen status is kept for the next
    // list.
    text_.reset();
    preview_.clear();
    validationError_.reset();
    emit changed();
}

void ImportSharedListController::importCollection()
{
    runDetached(importNow());
}

QCoro::Task<void> ImportSharedListController::importNow()
{
    if (!text_ || validationError_ || importing_)
        co_return;
    // Set before the first suspension, so a second call finds the flag and returns.
    importing_ = true;
    emit changed();
    QPointer self(this);
    // Everything the import needs lives in this frame: it runs to its end even when the page
    // goes.
    const bool owned = status_ != QLatin1String("wanting");
    // With the flag above, "owned" gives true and "to_read", "to_read" gives the same pair, and
    // "wanting" gives false and "wanting".
    const QString readingStatus =
        status_ == QLatin1String("owned") ? QStringLiteral("to_read") : status_;
    CollectionImportService service(s_.api);
    // Copied because it is called before the check of self, when the controller may no longer
    // exist.
    const std::function<void()> catalogueChanged = s_.catalogueChanged;
    std::optional<CollectionImportResult> result;
    std::exception_ptr failure;
    try {
        result = co_await service.importFromYaml(*text_, owned, readingStatus, s_.language());
    } catch (...) {
        failure = std::current_exception();
    }
    // Runs before the check of self, because the catalogue has changed whether or not the page is
    // still there.
    if (result && result->collection && catalogueChanged)
        catalogueChanged();
    if (!self)
        co_return;
    importing_ = false;
    emit changed();
    // When the call threw, result is empty; testing failure first keeps both this condition and
    // the line below from dereferencing it.
    if (failure || result->error) {
        const QString error = failure ? ffi_policy::errorText(failure) : *result->error;
        s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("import_error"), error));
        co_return;
    }
    // The title is the created collection's own name, not the preview's. This relies on a result
    // without an error holding a collection.
    QString message =
        text("collection_created", {{QStringLiteral("title"), result->collection->name()},
                                    {QStringLiteral("count"), QString::number(result->imported)}});
    if (result->skipped > 0)
        message +=
            QLatin1Char(' ') + text("books_skipped_count",
                                    {{QStringLiteral("count"), QString::number(result->skipped)}});
    s_.snackBars.info(message, kSnackMs);
    // Only a successful import closes the page; after an error it stays open with the list still
    // loaded.
    s_.close(QVariant(true));
}

} // namespace vellumora
