#pragma once

#include "models/book_list/book_list_builder.h"
#include "models/books/book.h"
#include "models/books/cover_candidate.h"
#include "models/books/tag.h"
#include "models/collections/collection.h"
#include "models/collections/collection_book.h"
#include "models/contacts/contact.h"
#include "protocol/records/book_records.h"
#include "protocol/records/collection_records.h"
#include "protocol/records/contact_records.h"
#include "protocol/records/note_records.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace vellumora {

// Turns the core's records into the domain models. Every conversion builds new values and keeps no
// reference to the record; FfiService uses them as its own private helpers.
class CoreRecordConverters
{
public:
    // Dates are read leniently (a text that is no date gives none), an absent reading status reads
    // "to_read", subjects go through parseSubjects; language and available copies stay empty.
    static Book coreBookToBook(const protocol::CoreBook& record);
    // The same for the books of one list: the texts that repeat between them are shared.
    static Book coreBookToBook(const protocol::CoreBook& record, BookListBuilder& list);
    // Copies the 17 fields; whether the contact has a book stays unknown.
    static Contact coreContactToContact(const protocol::CoreContact& record);
    // The two times stay texts.
    static Collection coreCollectionToCollection(const protocol::CoreCollection& record);
    // `addedAt` must be a date (DateFormatError otherwise) but is not kept; `formats` is dropped.
    static CollectionBook
    coreCollectionBookToCollectionBook(const protocol::CoreCollectionBook& record);

    // A JSON array as a list of texts (other elements in their JSON text form). An empty text or
    // a value that is not an array gives none; a text that is not JSON is logged and gives none.
    static std::optional<QStringList> parseSubjects(std::string_view text);

    // No path and no children: the screens rebuild the tree from the parent ids.
    static Tag coreTagToTag(const protocol::CoreTag& record);
    static CoverCandidate
    coreCoverCandidateToCoverCandidate(const protocol::CoreCoverCandidate& record);
    // {"title", "author", "publisher", "publication_year", "cover_url", "summary"}, null where
    // absent; the page count is not passed on.
    static nlohmann::ordered_json bookMetadataToMap(const protocol::CoreBookMetadata& record);

    // The view counts' JSON object; throws when the text is not JSON or not an object.
    static nlohmann::ordered_json libraryViewStatsFromText(const std::string& text);
    // {"total_peer": 0, "total_follower": 0, "total": 0, "daily": []}
    static nlohmann::ordered_json zeroLibraryViewStats();
};

} // namespace vellumora
