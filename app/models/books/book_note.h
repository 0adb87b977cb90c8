#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora::protocol {
struct CoreBookNote;
}

namespace vellumora {

// One note on a book; the creation time stays the text the core gave. Immutable.
class BookNote
{
public:
    BookNote(std::int64_t id, QString content, std::optional<std::int64_t> page, QString createdAt)
        : id_(id), content_(std::move(content)), page_(page), createdAt_(std::move(createdAt))
    {
    }

    // Takes id, text, page and creation time; the record's book id and update time are dropped.
    static BookNote fromCore(const protocol::CoreBookNote& record);

    std::int64_t id() const { return id_; }
    const QString& content() const { return content_; }
    const std::optional<std::int64_t>& page() const { return page_; }
    const QString& createdAt() const { return createdAt_; }

    // createdAt read with the lenient date reading; none when it is no date.
    std::optional<QDateTime> createdDateTime() const;

private:
    std::int64_t id_;
    QString content_;
    std::optional<std::int64_t> page_;
    QString createdAt_;
};

} // namespace vellumora
