/*
 * Reads the core's review text of one waiting operation into a PendingOpReview, keeping no state
 * between calls. parse takes the parts one after another and checks the type of each, so a
 * malformed part costs only itself. Its two helpers turn absent or mistyped members into empty
 * texts or an empty optional. The state is read before the reason, because a held operation is
 * given an empty reason when none was found.
 */
#include "ui/devices/sync_review/pending_op_review.h"

namespace vellumora {

namespace {

using nlohmann::ordered_json;

// A missing key, a value that is not a string and a blank string all come back empty, so callers
// need only one test. The object check lets parse hand over array elements of any type.
QString reviewText(const ordered_json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

std::optional<PendingOpReview::Row> reviewRow(const ordered_json& review, const char* key)
{
    const auto it = review.find(key);
    if (it == review.end() || !it->is_object())
        return std::nullopt;
    PendingOpReview::Row row{reviewText(*it, "entity_type"), reviewText(*it, "title"),
                             reviewText(*it, "author"),      reviewText(*it, "name"),
                             reviewText(*it, "collection"),  {},
                             reviewText(*it, "display")};
    row.path = reviewText(*it, "path");
    return row;
}

} // namespace

PendingOpReview PendingOpReview::parse(const std::string& text)
{
    PendingOpReview review;
    // With exceptions off, text that is not JSON gives a discarded value, which fails the same
    // object test as a bare number or list.
    const ordered_json json = ordered_json::parse(text, nullptr, false);
    if (!json.is_object())
        return review;
    const QString state = reviewText(json, "state");
    if (state == QLatin1String("conflict"))
        review.state = State::Conflict;
    else if (state == QLatin1String("held"))
        review.state = State::Held;
    if (const auto reason = json.find("reason"); reason != json.end() && reason->is_object()) {
        Reason read{reviewText(*reason, "code"), reviewText(*reason, "entity_type"),
                    reviewText(*reason, "detail")};
        // A reason without a code is dropped here, so a conflict then falls back to the general
        // conflict words.
        if (!read.code.isEmpty())
            review.reason = std::move(read);
    }
    // A held operation always says why, if only in general words.
    if (review.state == State::Held && !review.reason)
        review.reason = Reason{};
    review.local = reviewRow(json, "local");
    review.incoming = reviewRow(json, "incoming");
    if (const auto changes = json.find("changes"); changes != json.end() && changes->is_array()) {
        for (const auto& change : *changes) {
            const QString field = reviewText(change, "field");
            if (field.isEmpty())
                continue;
            // A field name was read, so `change` is surely an object; value() would throw on
            // anything else. A side that is absent becomes null.
            review.changes.push_back({field, change.value("here", ordered_json()),
                                      change.value("incoming", ordered_json())});
        }
    }
    review.freeName = reviewText(json, "free_name");
    review.renamedHere = reviewText(json, "renamed_here");
    if (const auto goes = json.find("goes_with"); goes != json.end() && goes->is_object()) {
        for (const auto& [type, count] : goes->items()) {
            // Zero, negative, fractional and text counts are skipped. ordered_json keeps the
            // members in the order they were written.
            if (count.is_number_integer() && count.get<qint64>() > 0)
                review.goesWith.emplace_back(QString::fromStdString(type), count.get<qint64>());
        }
    }
    return review;
}

} // namespace vellumora
