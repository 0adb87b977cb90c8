/*
 * Builds a note from the core's record, converting its UTF-8 texts, and parses the creation time
 * anew on each request.
 */
#include "models/books/book_note.h"

#include "protocol/records/note_records.h"
#include "utils/locale/date_format.h"

namespace vellumora {

BookNote BookNote::fromCore(const protocol::CoreBookNote& record)
{
    std::optional<std::int64_t> page;
    // Without a page the optional stays empty rather than becoming 0.
    if (record.page) {
        page = *record.page;
    }
    return BookNote(record.id, QString::fromStdString(record.content), page,
                    QString::fromStdString(record.createdAt));
}

std::optional<QDateTime> BookNote::createdDateTime() const
{
    return DateFormat::parseLenient(QStringView(createdAt_));
}

} // namespace vellumora
