/*
 * Turns the JSON form of a book into Book::Fields and back, independently of the parser or writer
 * in use. A reader passes each key through keyOf() and hands the result with its value to apply(),
 * which fills one field; write() goes the other way, from a finished Book to a sink. Nothing is
 * kept between calls except the Fields and the title flag, both owned by the caller, so keys may
 * come in any order. Reading and writing are separate lists of names that have to agree.
 */
#pragma once

// The book JSON form, key by key, shared by the single-object reader (nlohmann) and the bulk
// list reader and writer (simdjson, streaming writer) so that both give the same books.

#include "models/books/book.h"

#include <string_view>

namespace vellumora::book_json {

// A new key needs a value here, a case in keyOf() under its exact length, a case in apply() and a
// line in write(). apply() has no default case, so a value left out there is passed over without
// an error at run time.
enum class Key {
    Unknown,
    Id,
    Title,
    Isbn,
    Summary,
    Publisher,
    PublicationYear,
    ReadingStatus,
    FinishedReadingAt,
    StartedReadingAt,
    Author,
    Subjects,
    CoverUrl,
    UserRating,
    Owned,
    Price,
    DigitalFormats,
    Language,
    AvailableCopies,
    Private,
    PageCount,
    AddedAt,
    HubCoverUploadFailedAt,
};

// The match is exact and case-sensitive: "Title" has the right length but gives Unknown. A name
// placed under the wrong length can never match.
inline Key keyOf(std::string_view k)
{
    // Dispatch on the length first: one or two comparisons per key of a large list.
    switch (k.size()) {
    case 2:
        return k == "id" ? Key::Id : Key::Unknown;
    case 4:
        return k == "isbn" ? Key::Isbn : Key::Unknown;
    case 5:
        if (k == "title") {
            return Key::Title;
        }
        if (k == "owned") {
            return Key::Owned;
        }
        return k == "price" ? Key::Price : Key::Unknown;
    case 6:
        return k == "author" ? Key::Author : Key::Unknown;
    case 7:
        if (k == "summary") {
            return Key::Summary;
        }
        return k == "private" ? Key::Private : Key::Unknown;
    case 8:
        if (k == "subjects") {
            return Key::Subjects;
        }
        if (k == "language") {
            return Key::Language;
        }
        return k == "added_at" ? Key::AddedAt : Key::Unknown;
    case 9:
        if (k == "publisher") {
            return Key::Publisher;
        }
        return k == "cover_url" ? Key::CoverUrl : Key::Unknown;
    // "created_at" and "updated_at" also have 10 characters, so they end here as Unknown: write()
    // emits them, but reading drops them.
    case 10:
        return k == "page_count" ? Key::PageCount : Key::Unknown;
    case 11:
        return k == "user_rating" ? Key::UserRating : Key::Unknown;
    case 14:
        return k == "reading_status" ? Key::ReadingStatus : Key::Unknown;
    case 15:
        return k == "digital_formats" ? Key::DigitalFormats : Key::Unknown;
    case 16:
        if (k == "publication_year") {
            return Key::PublicationYear;
        }
        return k == "available_copies" ? Key::AvailableCopies : Key::Unknown;
    case 18:
        return k == "started_reading_at" ? Key::StartedReadingAt : Key::Unknown;
    case 19:
        return k == "finished_reading_at" ? Key::FinishedReadingAt : Key::Unknown;
    case 26:
        return k == "hub_cover_upload_failed_at" ? Key::HubCoverUploadFailedAt : Key::Unknown;
    default:
        return Key::Unknown;
    }
}

// Applies one key's value to `f`. `V` adapts a JSON value of either parser: isNull(), text(),
// integer(), number(), boolean(), textList(), textForm() and date(), each throwing JsonTypeError
// on another kind. Null resets the field to its default, as if the key were missing.
template <class V> void apply(Book::Fields& f, Key key, V& v, bool& hasTitle)
{
    // Asked before any typed read, because those throw on a null as on any other wrong kind.
    const bool null = v.isNull();
    switch (key) {
    case Key::Unknown:
        return;
    case Key::Id:
        f.id = null ? std::nullopt : std::optional(v.integer());
        return;
    case Key::Title:
        // The flag changes only on a title key, so the caller starts it at false and checks it
        // after the last key; apply() itself does not report a missing title. A null title clears
        // it again, and so counts as missing.
        hasTitle = !null;
        if (!null) {
            f.title = v.text();
        }
        return;
    case Key::Isbn:
        // Each call overwrites the field, so with a repeated key the last value wins: an "isbn"
        // with text followed by a null one leaves no ISBN.
        f.isbn = null ? std::nullopt : std::optional(v.text());
        return;
    case Key::Summary:
        f.summary = null ? std::nullopt : std::optional(v.text());
        return;
    case Key::Publisher:
        f.publisher = null ? std::nullopt : std::optional(v.text());
        return;
    case Key::Author:
        f.author = null ? std::nullopt : std::optional(v.text());
        return;
    case Key::Language:
        f.language = null ? std::nullopt : std::optional(v.text());
        return;
    case Key::PublicationYear:
        f.publicationYear = null ? std::nullopt : std::optional(v.integer());
        return;
    case Key::UserRating:
        f.userRating = null ? std::nullopt : std::optional(v.integer());
        return;
    case Key::AvailableCopies:
        f.availableCopies = null ? std::nullopt : std::optional(v.integer());
        return;
    case Key::PageCount:
        f.pageCount = null ? std::nullopt : std::optional(v.integer());
        return;
    case Key::ReadingStatus:
        // Read through textForm(), unlike the other texts, and normalised here because the Fields
        // take whatever they are given.
        f.readingStatus =
            null ? std::nullopt : std::optional(Book::normaliseReadingStatus(v.textForm()));
        return;
    case Key::FinishedReadingAt:
        // date() already returns an optional, so unlike the numbers it is not wrapped, and a value
        // that is not null can still leave the field empty.
        f.finishedReadingAt = null ? std::nullopt : v.date();
        return;
    case Key::StartedReadingAt:
        f.startedReadingAt = null ? std::nullopt : v.date();
        return;
    case Key::AddedAt:
        f.addedAt = null ? std::nullopt : v.date();
        return;
    case Key::HubCoverUploadFailedAt:
        f.hubCoverUploadFailedAt = null ? std::nullopt : v.date();
        return;
    case Key::CoverUrl:
        // A blank cover has to be dropped here: hasPersistedCover() does not trim, and coverUrl()
        // turns to the ISBN only when no cover is stored.
        f.storedCoverUrl = null ? std::nullopt : Book::storedCoverFromText(v.text());
        return;
    case Key::Subjects:
        f.subjects = null ? std::nullopt : std::optional(v.textList());
        return;
    case Key::DigitalFormats:
        f.digitalFormats = null ? std::nullopt : std::optional(v.textList());
        return;
    case Key::Owned:
        // The two flags have no empty state, so null gives the defaults of Book::Fields: owned is
        // true, private is false. Keep both places in step, or a null and a missing key would give
        // different books.
        f.owned = null ? true : v.boolean();
        return;
    case Key::Private:
        f.isPrivate = null ? false : v.boolean();
        return;
    case Key::Price:
        f.price = null ? std::nullopt : std::optional(v.number());
        return;
    }
}

// Writes the 24 keys in their fixed order through `sink.put(key, value)`; `now` is the text of
// "created_at" and "updated_at".
template <class Sink> void write(const Book& b, const QString& now, Sink& sink)
{
    // The sink needs a put() for plain text and bool as well as for optional texts, integers,
    // numbers, dates and lists. Empty optionals are passed on too, so how an absent value looks is
    // the sink's choice.
    sink.put("id", b.id());
    sink.put("title", b.title());
    sink.put("isbn", b.isbn());
    sink.put("summary", b.summary());
    sink.put("publisher", b.publisher());
    sink.put("publication_year", b.publicationYear());
    sink.put("reading_status", b.readingStatus());
    sink.put("finished_reading_at", b.finishedReadingAt());
    sink.put("started_reading_at", b.startedReadingAt());
    sink.put("author", b.author());
    sink.put("subjects", b.subjects());
    // The stored cover, not coverUrl(): a fallback address written here would come back as a
    // stored cover on the next read.
    sink.put("cover_url", b.storedCoverUrl());
    sink.put("user_rating", b.userRating());
    sink.put("owned", b.owned());
    sink.put("price", b.price());
    sink.put("digital_formats", b.digitalFormats());
    sink.put("language", b.language());
    sink.put("available_copies", b.availableCopies());
    sink.put("private", b.isPrivate());
    sink.put("page_count", b.pageCount());
    sink.put("added_at", b.addedAt());
    sink.put("hub_cover_upload_failed_at", b.hubCoverUploadFailedAt());
    sink.put("created_at", now);
    sink.put("updated_at", now);
}

} // namespace vellumora::book_json
