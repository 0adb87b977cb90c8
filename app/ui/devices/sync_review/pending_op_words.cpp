/*
 * Words the review cards: card parses an operation's review text and fills one PendingOpCard from
 * it, and the snack bar texts are built with the same helpers. Codes, columns and counted types
 * from the core are checked against fixed tables before they become part of a translation key, so
 * an unknown one gets general words instead of a key without a text. The same tables produce the
 * key lists for checking the translation files, which keeps lookup and check in step. The object
 * holds just its two lookup functions, and its results depend on those and the arguments.
 */
#include "ui/devices/sync_review/pending_op_words.h"

#include "providers/devices/device_sync_texts.h"
#include "ui/devices/sync_review/pending_op_list_model.h"

#include <QVariantMap>

namespace vellumora {

namespace {

namespace texts = device_sync_texts;

// The reasons the core gives for an operation that waits; an unknown one reads in general words.
constexpr const char* kReasonCodes[] = {
    "unknown_row",       "deleted_here",      "changed_here",     "active_loan",  "conflict",
    "unknown_reference", "before_identities", "bad_operation",    "apply_failed", "gone_here",
    "rejected_here",     "shelf_cycle",       "shelf_own_parent", "shelf_sibling"};

// The columns a user knows by name; any other shows as the column's own name.
constexpr const char* kNamedFields[] = {"title",
                                        "author",
                                        "isbn",
                                        "summary",
                                        "publisher",
                                        "publication_year",
                                        "language",
                                        "page_count",
                                        "reading_status",
                                        "user_rating",
                                        "price",
                                        "subjects",
                                        "owned",
                                        "private",
                                        "status",
                                        "notes",
                                        "acquisition_date",
                                        "content",
                                        "page",
                                        "name",
                                        "parent_id",
                                        "first_name",
                                        "email",
                                        "phone",
                                        "address",
                                        "city",
                                        "description",
                                        "loan_date",
                                        "due_date",
                                        "return_date",
                                        "sale_price",
                                        "sold_at"};

// What a delete can take with it, counted; anything else counts as "other".
constexpr const char* kCountedTypes[] = {"copy", "loan", "note", "sale", "collection_book", "tag"};

// The array's length is deduced from the table, so an entry can be added without touching a size.
// The comparison is exact and case sensitive.
template <std::size_t N> bool listed(const char* const (&list)[N], const QString& name)
{
    for (const char* entry : list)
        if (name == QLatin1String(entry))
            return true;
    return false;
}

// Types whose row is named by its book: the author goes under the title.
bool namedByBook(const QString& type)
{
    // Loans and books in a collection are left out although they too show a book's title: their
    // second line names the borrower or the collection, and card handles them apart.
    return type == QLatin1String("book") || type == QLatin1String("copy") ||
           type == QLatin1String("note") || type == QLatin1String("sale");
}

} // namespace

// `translate` must hold a function, as calling an empty std::function throws. `counted` may be
// empty; the counted texts then fall back to the key and the number.
PendingOpWords::PendingOpWords(Translate translate, Counted counted)
    : translate_(std::move(translate)), counted_(std::move(counted))
{
}

QString PendingOpWords::text(const char* key) const
{
    return translate_(QString::fromLatin1(key));
}

QString PendingOpWords::counted(const char* key, qint64 count) const
{
    // Without a counted function the result is still readable: "sync_review_stay_count" with 2
    // gives "sync_review_stay_count 2".
    const QString name = QString::fromLatin1(key);
    return counted_ ? counted_(name, count) : name + QLatin1Char(' ') + QString::number(count);
}

QString PendingOpWords::fill(const QString& pattern, const char* placeholder, const QString& value)
{
    // The pattern is copied because replace works in place. Every occurrence is filled, and a
    // pattern without the placeholder comes back unchanged.
    QString filled = pattern;
    return filled.replace(QLatin1String(placeholder), value);
}

QString PendingOpWords::deviceOf(const QString& source)
{
    // 7 is the length of "device:", so "device:Office PC" gives "Office PC". A source without that
    // prefix is shown whole.
    return source.startsWith(QLatin1String("device:")) ? source.mid(7) : source;
}

QString PendingOpWords::typeLabel(const QString& entityType) const
{
    return texts::entityWord(entityType, translate_);
}

QString PendingOpWords::fieldLabel(const QString& column) const
{
    // An unlisted column has no translation to look up, so its underscores become spaces:
    // "shelf_mark" would read "shelf mark".
    if (!listed(kNamedFields, column))
        return QString(column).replace(QLatin1Char('_'), QLatin1Char(' '));
    return translate_(QStringLiteral("sync_field_") + column);
}

QString PendingOpWords::valueText(const nlohmann::ordered_json& value) const
{
    if (value.is_null())
        return text("sync_review_value_empty");
    if (value.is_boolean())
        return value.get<bool>() ? text("sync_review_value_yes") : text("sync_review_value_no");
    if (value.is_string()) {
        // Line breaks and runs of spaces shrink to single spaces, so a long note stays one flowing
        // text. A string of nothing but spaces reads as empty, just as null does.
        const QString written = QString::fromStdString(value.get<std::string>()).simplified();
        return written.isEmpty() ? text("sync_review_value_empty") : written;
    }
    // This test must come before is_number, which is true for whole numbers as well; otherwise 12
    // would take the way through double.
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number())
        return QString::number(value.get<double>());
    // Lists and objects are left at this point and show as compact JSON.
    return QString::fromStdString(value.dump());
}

QString PendingOpWords::reasonOf(const PendingOpReview& review) const
{
    // No reason and no conflict means nothing is in the way, and the empty result says so. card
    // and notAppliedText both rely on that.
    if (!review.reason) {
        if (review.state == PendingOpReview::State::Conflict)
            return text("sync_review_reason_conflict");
        return {};
    }
    const QString& code = review.reason->code;
    // This also catches the empty code that parse gives a held operation without a stated reason,
    // so a held card is never left without words.
    if (!listed(kReasonCodes, code))
        return text("sync_review_reason_other");
    // The type is filled in for every listed code; a pattern that has no "{type}" is simply not
    // affected. For "unknown_reference" it names the kind of row that is missing.
    return fill(translate_(QStringLiteral("sync_review_reason_") + code), "{type}",
                typeLabel(review.reason->entityType));
}

QString PendingOpWords::notAppliedText(const protocol::CorePendingReviewOp& op) const
{
    const PendingOpReview review = PendingOpReview::parse(op.review);
    QString reason = reasonOf(review);
    // The general words for "apply_failed" say less than the core's own detail, so the detail
    // replaces them when there is one. The card instead shows the two separately, as reason and
    // reasonDetail.
    if (review.reason && review.reason->code == QLatin1String("apply_failed") &&
        !review.reason->detail.isEmpty())
        reason = review.reason->detail;
    // A review without a reason can still belong to an approval that did not apply, and the
    // message needs something to put after its opening words.
    if (reason.isEmpty())
        reason = text("sync_review_reason_other");
    return fill(text("sync_review_not_applied"), "{reason}", reason);
}

QString PendingOpWords::appliedAndStayText(qint64 applied, qint64 stay) const
{
    // The inner fill puts in the applied count and its result is the pattern for the outer one.
    // Each count is a phrase of its own, so each can take its own plural form.
    return fill(fill(text("sync_review_applied_and_stay"), "{applied}",
                     counted("sync_review_applied_count", applied)),
                "{stay}", counted("sync_review_stay_count", stay));
}

QString PendingOpWords::goesWithText(const std::vector<std::pair<QString, qint64>>& goesWith) const
{
    QStringList parts;
    qint64 others = 0;
    // Known types become one phrase each in the core's order, and the unknown ones are added up
    // into a single phrase at the end. With copy 2, an unlisted type 3, loan 1 and another
    // unlisted type 1, the parts are copies 2, loans 1, others 4.
    for (const auto& [type, count] : goesWith) {
        const QString key = QStringLiteral("sync_goes_with_") + type;
        if (listed(kCountedTypes, type))
            parts << (counted_ ? counted_(key, count)
                               : key + QLatin1Char(' ') + QString::number(count));
        else
            others += count;
    }
    if (others > 0)
        parts << counted("sync_goes_with_other", others);
    // Without this return a delete that takes nothing along would show the opening words with an
    // empty list.
    if (parts.isEmpty())
        return {};
    return fill(text("sync_review_goes_with"), "{items}", parts.join(QStringLiteral(", ")));
}

// Fills the card in steps that build on each other: the row's headline decides whether the raw
// payload is shown, and the spoken label at the end gathers texts set before it. A review text
// that could not be read still gives a usable card, with the state "ready" and the payload as its
// headline's substitute.
PendingOpCard PendingOpWords::card(const protocol::CorePendingReviewOp& op) const
{
    const PendingOpReview review = PendingOpReview::parse(op.review);
    const QString type = QString::fromStdString(op.entityType);
    const QString source = QString::fromStdString(op.source);
    PendingOpCard card;
    card.id = op.id;
    card.operation = QString::fromStdString(op.operation);
    card.operationWord = texts::operationWord(card.operation, translate_);
    card.tone = PendingOpListModel::toneOf(card.operation);
    card.typeLabel = typeLabel(type);
    card.time = texts::clockTime(QString::fromStdString(op.createdAt));
    card.fromText = fill(text("sync_review_from_device"), "{name}", deviceOf(source));
    card.state = review.state == PendingOpReview::State::Conflict ? QStringLiteral("conflict")
                 : review.state == PendingOpReview::State::Held   ? QStringLiteral("held")
                                                                  : QStringLiteral("ready");

    // This device's row is preferred, so the card names what the user knows here; the incoming row
    // stands in when there is none.
    if (const auto& row = review.named()) {
        // The row's own type wins over the operation's, which is used only when the row does not
        // give one.
        const QString rowType = row->entityType.isEmpty() ? type : row->entityType;
        const bool loan = rowType == QLatin1String("loan");
        const bool inCollection = rowType == QLatin1String("collection_book");
        // A core before "collection" named the collection of a book in one as its name.
        const QString collection = !row->collection.isEmpty() ? row->collection
                                   : inCollection             ? row->name
                                                              : QString();
        // The core's "display" is English: a row it has no words for is worded here.
        if (!row->title.isEmpty())
            card.headline = row->title;
        else if (namedByBook(rowType) || loan || inCollection)
            card.headline = text("sync_review_book_not_here");
        else
            card.headline = !row->name.isEmpty() ? row->name : text("sync_review_no_name");
        // The second line depends on the type: the borrower of a loan, the collection of a book in
        // one, the author for rows named by a book. A tag shows its path only if that adds
        // something: a top-level shelf "Travel" with the path "Travel" gets no second line.
        if (loan && !row->name.isEmpty())
            card.subline = fill(text("sync_review_loan_to"), "{name}", row->name);
        else if (inCollection && !collection.isEmpty())
            card.subline = fill(text("sync_review_in_collection"), "{name}", collection);
        else if (namedByBook(rowType))
            card.subline = row->author;
        else if (rowType == QLatin1String("tag") && row->path != card.headline)
            card.subline = row->path;
    }
    // An operation the core could name nothing of keeps its raw glimpse.
    if (card.headline.isEmpty() && op.payload && !op.payload->empty())
        card.payload = texts::payloadSummary(QString::fromStdString(*op.payload));

    card.reason = reasonOf(review);
    // Only this code passes its detail on, since the detail is English and the other listed codes
    // have translated words.
    if (review.reason && review.reason->code == QLatin1String("apply_failed"))
        card.reasonDetail = review.reason->detail;
    // With nothing else in the way, a delete whose row exists only on the incoming side has
    // nothing left to remove here. The test needs the incoming row, because a review that knows no
    // row at all proves nothing.
    if (card.reason.isEmpty() && card.operation == QLatin1String("DELETE") && !review.local &&
        review.incoming)
        card.reason = text("sync_review_already_gone");

    // A shelf's place reads as its parent's path, or the top level.
    const auto changeValue = [&](const QString& field, const nlohmann::ordered_json& value) {
        if (field == QLatin1String("parent_id") && value.is_null())
            return text("sync_review_value_top_level");
        return valueText(value);
    };
    // Both sides go through changeValue with the field's name, so a null parent_id reads as the
    // top level while a null in another column reads as empty.
    for (const auto& change : review.changes)
        card.changes.append(
            QVariantMap{{QStringLiteral("label"), fieldLabel(change.field)},
                        {QStringLiteral("here"), changeValue(change.field, change.here)},
                        {QStringLiteral("incoming"), changeValue(change.field, change.incoming)}});
    card.hereLabel = text("sync_review_side_here");
    card.incomingLabel = deviceOf(source);
    // Counts are worded for deletes alone; for another operation goesWith stays empty even if the
    // review carries some.
    if (card.operation == QLatin1String("DELETE"))
        card.goesWith = goesWithText(review.goesWith);

    // The first matching branch chooses both button texts, so the order matters: the pairs tied to
    // a code come before the one for deletes, and the general conflict pair comes last. A delete
    // in conflict with the code "gone_here" therefore offers to bring back or drop, not to take
    // the delete. An operation without a conflict, held ones included, gets plain approve and
    // reject.
    const QString code = review.reason ? review.reason->code : QString();
    const bool conflict = review.state == PendingOpReview::State::Conflict;
    if (conflict &&
        (code == QLatin1String("gone_here") || code == QLatin1String("rejected_here"))) {
        // What it needs can come back (from this device's history, or as it came when it was
        // rejected), or it goes on both.
        card.approveLabel = text("sync_review_bring_back");
        card.rejectLabel = text("sync_review_drop_on_both");
    } else if (conflict && code == QLatin1String("shelf_sibling") && !review.freeName.isEmpty()) {
        // Both shelves stay, this one under a name still free there; or it stays as it is here,
        // on both devices.
        card.approveLabel =
            review.renamedHere.isEmpty()
                ? fill(text("sync_review_keep_both_renamed"), "{name}", review.freeName)
                // One pass over both, so a name that reads like a placeholder stays as it is.
                : text("sync_review_keep_both_rename_here")
                      .replace(QLatin1String("{shelf}"), QLatin1String("%1"))
                      .replace(QLatin1String("{name}"), QLatin1String("%2"))
                      .arg(review.renamedHere, review.freeName);
        card.rejectLabel = text("sync_review_keep_here");
    } else if (review.state == PendingOpReview::State::Conflict &&
               card.operation == QLatin1String("DELETE")) {
        // The other device's version of the row is its absence.
        card.approveLabel = fill(text("sync_review_take_delete"), "{device}", card.incomingLabel);
        card.rejectLabel = text("sync_review_keep_row");
    } else if (review.state == PendingOpReview::State::Conflict) {
        card.approveLabel = fill(text("sync_review_take_incoming"), "{device}", card.incomingLabel);
        card.rejectLabel = text("sync_review_keep_here");
    } else {
        card.approveLabel = text("sync_review_approve");
        card.rejectLabel = text("sync_review_reject");
    }
    // A held operation keeps its approve text but cannot be approved; it can still be rejected.
    card.canApprove = review.state != PendingOpReview::State::Held;

    // Joins the card into one sentence for assistive technology: operation and type first, then
    // the parts that have text, then the sender. Empty parts are skipped so that no doubled commas
    // are read out.
    QStringList label{card.operationWord + QLatin1Char(' ') + card.typeLabel};
    for (const QString* part : {&card.headline, &card.subline, &card.reason, &card.goesWith})
        if (!part->isEmpty())
            label << *part;
    label << card.fromText;
    card.accessibleLabel = label.join(QStringLiteral(", "));
    return card;
}

// Covers the keys put together at run time, which a search for whole key names in the code would
// not find. A new entry in a table appears here by itself.
QStringList PendingOpWords::translationKeys()
{
    QStringList keys;
    keys << texts::wordKeys();
    for (const char* code : kReasonCodes)
        keys << QStringLiteral("sync_review_reason_") + QLatin1String(code);
    for (const char* field : kNamedFields)
        keys << QStringLiteral("sync_field_") + QLatin1String(field);
    return keys;
}

// These are listed apart because they are looked up through the counted function, with a number.
// "sync_goes_with_other" is written out in goesWithText and so does not come from the table.
QStringList PendingOpWords::countedKeys()
{
    QStringList keys;
    for (const char* type : kCountedTypes)
        keys << QStringLiteral("sync_goes_with_") + QLatin1String(type);
    return keys;
}

} // namespace vellumora
