#pragma once

#include "models/collections/collection.h"
#include "platform/share_sheet.h"
#include "utils/locale/language_tags.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace vellumora {

class ApiService;

// Writes a collection as a shared reading list ("*.vellumora.yml") and hands the file to the
// share sheet. Every value is escaped, so that the list reads back exactly as written.
class CollectionExportService
{
public:
    static constexpr const char* kFileSuffix = ".vellumora.yml";

    // The text sent with the file is in the interface language of `locale`.
    CollectionExportService(ApiService& api, ShareSheet& shareSheet, AppLocale locale);

    // Fetches the collection's books, writes the list into a private folder of the temporary
    // location and shares it. Raises when the books cannot be fetched, the file cannot be written
    // or the share sheet fails.
    QCoro::Task<ShareSheet::Outcome> shareCollection(Collection collection);

    // The list text for the collection and its books (book maps; "isbn", "title" and "author" are
    // read). `exportedAt` is the local time of the "# Exported:" line.
    static QString exportToYaml(const Collection& collection, const nlohmann::ordered_json& books,
                                const QDateTime& exportedAt);
    // The identifier and file name stem for a collection name: lower case, common accents
    // folded, every run of other characters than a-z and 0-9 one "-", no "-" at either end.
    static QString sanitizeId(const QString& name);
    // The text for a double-quoted YAML value.
    static QString escapeYaml(const QString& text);
    // The folder shared lists are written to: made for this run, readable by this user only.
    static QString shareFolder();

private:
    ApiService& api_;
    ShareSheet& shareSheet_;
    AppLocale locale_;
};

} // namespace vellumora
