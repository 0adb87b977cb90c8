#include "hub/feedback/feedback_store.h"

#include "hub/store/sql_values.h"

#include <SQLiteCpp/Statement.h>

namespace vellumora::hub {

std::int64_t FeedbackStore::insert(const FeedbackReport& report, const std::string& now)
{
    SQLite::Statement insert(db_, "INSERT INTO feedback_reports (kind, title, description, "
                                  "app_version, os, language, received_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, report.kind);
    insert.bind(2, report.title);
    insert.bind(3, report.description);
    bindOptional(insert, 4, report.appVersion);
    bindOptional(insert, 5, report.os);
    bindOptional(insert, 6, report.language);
    insert.bind(7, now);
    insert.exec();
    return db_.getLastInsertRowid();
}

std::optional<FeedbackRow> FeedbackStore::find(std::int64_t id)
{
    SQLite::Statement query(db_, "SELECT kind, title, description, app_version, os, language, "
                                 "received_at FROM feedback_reports WHERE id = ?");
    query.bind(1, id);
    if (!query.executeStep())
        return std::nullopt;
    FeedbackRow row;
    row.id = id;
    row.report.kind = query.getColumn(0).getString();
    row.report.title = query.getColumn(1).getString();
    row.report.description = query.getColumn(2).getString();
    row.report.appVersion = optionalText(query.getColumn(3));
    row.report.os = optionalText(query.getColumn(4));
    row.report.language = optionalText(query.getColumn(5));
    row.receivedAt = query.getColumn(6).getString();
    return row;
}

std::string FeedbackStore::issueKey(std::int64_t id)
{
    return "FB-" + std::to_string(id);
}

} // namespace vellumora::hub
