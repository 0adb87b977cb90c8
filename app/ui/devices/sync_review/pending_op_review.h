#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumora {

// What the core says of one waiting operation against this device's rows as they are now (the
// record's "review" text): whether approving applies it, why not, the rows it concerns in words,
// what it changes and what goes with a delete. Read leniently: a text that is missing, not JSON
// or of an older core gives a review that knows nothing, and every member that has the wrong
// type is left out.
struct PendingOpReview
{
    enum class State { Ready, Conflict, Held };

    // The words that name a row; each empty when the core did not know it.
    struct Row
    {
        QString entityType;
        QString title;
        QString author;
        QString name;
        // The collection a book in a collection is in.
        QString collection;
        // A shelf's names from the top down, " > " between them.
        QString path;
        // The core's English words for the whole row, for logs: never shown, as the interface
        // may speak another language.
        QString display;
    };

    struct Reason
    {
        QString code;
        // The type of the row the reason is about (for "unknown_reference": the missing one).
        QString entityType;
        // English, for logs and for the one reason that only the core can word ("apply_failed").
        QString detail;
    };

    // One column whose incoming value differs from this device's, each value as the core
    // stored it (a text, a number, a flag or null).
    struct Change
    {
        QString field;
        nlohmann::ordered_json here;
        nlohmann::ordered_json incoming;
    };

    State state = State::Ready;
    std::optional<Reason> reason;
    std::optional<Row> local;
    std::optional<Row> incoming;
    std::vector<Change> changes;
    // The rows of this device that a delete takes with it, in the core's order; counts above 0.
    std::vector<std::pair<QString, qint64>> goesWith;
    // A shelf that would bear a sibling's name: the name it takes when both are kept.
    QString freeName;
    // The path of this device's sibling that takes `freeName` instead of the incoming shelf.
    QString renamedHere;

    static PendingOpReview parse(const std::string& text);

    // The row to name: this device's when it has it, else the one the operation carries.
    const std::optional<Row>& named() const { return local ? local : incoming; }
};

} // namespace vellumora
