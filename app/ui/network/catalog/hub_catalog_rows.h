#pragma once

#include "protocol/records/hub_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora {

// One book of another library's hub catalogue with what its screen sorts, searches and shows,
// computed once when the catalogue arrives. Its texts are views into the text of the
// `HubCatalogRows` that made it: valid as long as that (or a copy of it) lives.
struct HubCatalogRow
{
    QStringView title; // as published; may be empty
    QStringView author;
    QStringView isbn;
    QStringView coverUrl;
    // The lower-cased title and author in one text (a separator no query holds between them), so
    // that a keystroke searches each book once.
    QStringView folded;
    // Added less than seven whole days before the catalogue arrived (a future date too).
    bool isNew = false;

    // What the cell and the sheet show as its title: the ISBN when it has none.
    QStringView shownTitle() const { return title.isEmpty() ? isbn : title; }
    // The entry as published, for the book's sheet (an empty author is none).
    protocol::CoreCatalogEntry entry() const;
};

// The rows of a catalogue and the one text they all point into (a catalogue of 100k books is a
// few allocations, not several per book). Copies share that text.
class HubCatalogRows
{
public:
    HubCatalogRows() = default;
    HubCatalogRows(QString text, std::vector<HubCatalogRow> rows)
        : text_(std::move(text)), rows_(std::move(rows))
    {
    }

    const std::vector<HubCatalogRow>& rows() const { return rows_; }
    std::size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    const HubCatalogRow& operator[](std::size_t at) const { return rows_[at]; }
    auto begin() const { return rows_.begin(); }
    auto end() const { return rows_.end(); }

private:
    QString text_; // never changed once the rows point into it
    std::vector<HubCatalogRow> rows_;
};

// The instant of an ISO-8601 date-time ("2026-03-02T09:00:00.000Z", with or without fraction and
// offset), in milliseconds since 1970; none for anything else.
std::optional<std::int64_t> hubCatalogInstant(const std::string& text);

// True when `addedAt` is a date-time less than seven whole days before `nowMs`.
bool hubCatalogEntryIsNew(const std::optional<std::string>& addedAt, std::int64_t nowMs);

// The rows of a catalogue: new books first, then by title in code-unit order (case-sensitive).
HubCatalogRows buildHubCatalogRows(const std::vector<protocol::CoreCatalogEntry>& entries,
                                   std::int64_t nowMs);

// What a screen takes from an arriving catalogue: its rows and the ISBN keys (digits and X) to
// ask the own library about, each once. Made off the event loop.
struct HubCatalogArrival
{
    HubCatalogRows rows;
    QStringList keys;
};
HubCatalogArrival prepareHubCatalog(const std::vector<protocol::CoreCatalogEntry>& entries,
                                    std::int64_t nowMs);

// Positions of the rows that match a search: all of them for an empty query; otherwise those
// whose lower-cased title or author, or whose ISBN, holds the lower-cased query (not trimmed).
// With `among`, only those positions are looked at (the matches of a query this one extends).
std::vector<std::uint32_t> matchHubCatalogRows(const std::vector<HubCatalogRow>& rows,
                                               const QString& query,
                                               const std::vector<std::uint32_t>* among = nullptr);

} // namespace vellumora
