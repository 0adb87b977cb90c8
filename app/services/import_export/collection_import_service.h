#pragma once

#include "models/collections/collection.h"
#include "services/import_export/curated_list.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vellumora {

class ApiService;

struct CollectionImportResult
{
    int imported = 0;
    int skipped = 0;
    // The failure that stopped the import; none when it ran to its end.
    std::optional<QString> error;
    // The collection made; none when it was not.
    std::optional<Collection> collection;
};

// Turns a reading list into a new collection. Each entry first looks for its ISBN in the
// catalogue: a catalogued book joins the collection as it is; only a book the library lacks is
// looked up online and created (owned with one available copy, or as a wanted book). Books are
// handled one after the other; a failing book is skipped and the import goes on.
class CollectionImportService
{
public:
    explicit CollectionImportService(ApiService& api);

    // The reader's checks (ReadingListReader), for the import screen.
    static std::optional<QString> validateYaml(const QString& text);
    static QVariantMap getPreview(const QString& text, const QString& language);

    // Parses a shared list and imports it with titles and editions for `language`. A text that
    // is no list gives a result with the reader's message as error; a list without title raises.
    QCoro::Task<CollectionImportResult> importFromYaml(QString text, bool owned,
                                                       QString readingStatus, QString language);
    // Raises ListFormatError only for a list without title, before anything is created.
    QCoro::Task<CollectionImportResult> importList(QString language, CuratedList list,
                                                   QString readingStatus, bool owned);

private:
    QCoro::Task<std::optional<std::int64_t>> createBook(const CuratedBook& entry, QString isbn,
                                                        const QString& readingStatus, bool owned);

    ApiService& api_;
};

} // namespace vellumora
