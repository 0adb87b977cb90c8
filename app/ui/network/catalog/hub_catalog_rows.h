#pragma once

#include "protocol/records/hub_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellumora {

// One book of another library's hub catalogue with what its screen sorts, searches and shows,
// computed once when the catalogue arrives.
struct HubCatalogRow
{
    QString title; // as published; may be empty
    QString author;
    QString isbn;
    QString coverUrl;
    // The lower-cased title and author in one text (a separator no query holds between them), so
    // that a keystroke searches each book once.
    QString folded;
    // Added less than seven whole days before the catalogue arrived (a future date too).
    bool isNew = false;

    // What the cell and the sheet show as its title: the ISBN when it has none.
    const QString& shownTitle() const { return title.isEmpty() ? isbn : title; }
    // The entry as published, for the book's sheet (an empty author is none).
    protocol::CoreCatalogEntry entry() const;
};

// The instant of an ISO-8601 date-time ("2026-03-02T09:00:00.000Z", with or without fraction and
// offset), in milliseconds since 1970; none for anything else.
std::optional<std::int64_t> hubCatalogInstant(const std::string& text);

// True when `addedAt` is a date-time less than seven whole days before `nowMs`.
bool hubCatalogEntryIsNew(const std::optional<std::string>& addedAt, std::int64_t nowMs);

// The rows of a catalogue: new books first, then by title in code-unit order (case-sensitive).
std::vector<HubCatalogRow> buildHubCatalogRows(std::vector<protocol::CoreCatalogEntry> entries,
                                               std::int64_t nowMs);

// What a screen takes from an arriving catalogue: its rows and the ISBN keys (digits and X) to
// ask the own library about, each once. Made off the event loop.
struct HubCatalogArrival
{
    std::vector<HubCatalogRow> rows;
    QStringList keys;
};
HubCatalogArrival prepareHubCatalog(std::vector<protocol::CoreCatalogEntry> entries,
                                    std::int64_t nowMs);

// Positions of the rows that match a search: all of them for an empty query; otherwise those
// whose lower-cased title or author, or whose ISBN, holds the lower-cased query (not trimmed).
// With `among`, only those positions are looked at (the matches of a query this one extends).
std::vector<std::uint32_t> matchHubCatalogRows(const std::vector<HubCatalogRow>& rows,
                                               const QString& query,
                                               const std::vector<std::uint32_t>* among = nullptr);

} // namespace vellumora
