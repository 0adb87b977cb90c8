/*
 * Turns what is typed in a title field into a list of search results, and a picked result into the
 * edition to use. A text is answered from the cache or, after a delay, by a search that fills the
 * cache; both ways end in setOptions, which drops answers to any text but the latest. A pick
 * rereads the cached results for editions of the same work and waits for a picker when there are
 * at least two. Closing is final: the flag it sets stops later queries, and the destructor closes
 * too.
 */
#include "ui/catalogue/forms/add_book_title_completion.h"

#include "platform/timer_scheduler.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/catalogue/search_cache.h"
#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/catalogue/search/edition_style.h"
#include "ui/catalogue/search/external_search_grouping.h"
#include "utils/async/detached.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

namespace vellumora {

namespace {

using EditBookValues::jsonText;
using nlohmann::ordered_json;

QString firstWord(const QString& text)
{
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? text : text.left(space);
}

// Two authors of one work: either unknown, or the first word of one found in the other ("mara
// quill" and "quill, mara").
bool authorsFit(const QString& candidate, const QString& target)
{
    // Both directions are needed: with the target "quill, mara", its first word "quill," keeps the
    // comma and is not in "mara quill", but "mara" is found in the target.
    return candidate.isEmpty() || target.isEmpty() || candidate.contains(firstWord(target)) ||
           target.contains(firstWord(candidate));
}

QString authorKey(const ordered_json& item)
{
    // Lower case because authorsFit compares case-sensitively; trimmed because a leading space
    // would give an empty first word, which fits every author.
    return jsonText(item, "author").toLower().trimmed();
}

} // namespace

TitleCompletion::TitleCompletion(TitleCompletionServices services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
}

TitleCompletion::~TitleCompletion()
{
    close();
}

void TitleCompletion::query(const QString& text)
{
    if (closed_)
        return;
    latest_ = text;
    // A shorter text offers nothing, while a search already waiting for an earlier text runs on.
    if (text.size() < kMinLength) {
        setOptions(text, {});
        return;
    }
    if (const std::optional<ordered_json> cached = s_.cache.get(text)) {
        QList<ordered_json> items;
        if (cached->is_array())
            for (const ordered_json& item : *cached)
                items.append(item);
        setOptions(text, std::move(items));
        return;
    }
    // A new text replaces the one waiting. Searching is true during the delay too, which keeps the
    // form's canSave false from the key press on.
    cancelTimer();
    setSearching(true);
    timer_ = s_.timers.start(kDelay, [this, text] {
        // The timer has fired, so its id is dropped before anything could try to cancel it.
        timer_.reset();
        runDetached(search(text));
    });
}

QCoro::Task<void> TitleCompletion::search(QString text)
{
    if (closed_)
        co_return;
    QPointer self(this);
    try {
        QList<ordered_json> results = co_await s_.search(text);
        if (!self || closed_)
            co_return;
        // Filtered before storing, so answers from the cache need no second filter.
        results.removeIf([](const ordered_json& item) {
            return jsonText(item, "publisher") == QLatin1String(kDroppedPublisher);
        });
        // The search answers a failure with an empty list too: an empty answer is not kept, or
        // a moment offline would leave the text without completion for five minutes.
        if (!results.isEmpty()) {
            ordered_json stored = ordered_json::array();
            for (const ordered_json& item : results)
                stored.push_back(item);
            s_.cache.set(text, std::move(stored));
        }
        setOptions(text, std::move(results));
    } catch (...) {
        qDebug().noquote() << "Autocomplete Error: " +
                                  ffi_policy::errorText(std::current_exception());
    }
    if (self && !closed_)
        setSearching(false);
}

void TitleCompletion::setOptions(QString text, QList<ordered_json> items)
{
    // An answer that arrives after the user typed on is not shown.
    if (text != latest_)
        return;
    // An empty list replacing an empty list changes nothing, so no signal is sent.
    if (items.isEmpty() && items_.isEmpty())
        return;
    items_ = std::move(items);
    emit optionsChanged();
}

// Rows keep the order of items_, so a row's number is the index option() takes. Empty parts leave
// no stray separator: an author and a language without a publisher are joined by a single dot.
QVariantList TitleCompletion::options() const
{
    QVariantList rows;
    for (const ordered_json& item : items_) {
        const QString title = jsonText(item, "title");
        QStringList detail;
        for (const QString& part : {jsonText(item, "author"), jsonText(item, "publisher"),
                                    edition_style::languageLabel(jsonText(item, "language"))})
            if (!part.isEmpty())
                detail.append(part);
        rows.append(QVariantMap{{QStringLiteral("title"), title},
                                {QStringLiteral("detail"), detail.join(QStringLiteral(" • "))},
                                {QStringLiteral("tile"), edition_style::tileOf(item, title)}});
    }
    return rows;
}

std::optional<ordered_json> TitleCompletion::option(int index) const
{
    if (index < 0 || index >= items_.size())
        return std::nullopt;
    return items_.at(index);
}

QList<ordered_json> TitleCompletion::editionsOf(const ordered_json& option,
                                                const QString& text) const
{
    // Reuses the list that search stored under this text. Once that entry is gone the option
    // stands alone, and pick returns it without opening a picker.
    const std::optional<ordered_json> cached = s_.cache.get(text);
    if (!cached || !cached->is_array())
        return {option};
    const QString title = external_search::normalizeTitle(jsonText(option, "title"));
    const QString author = authorKey(option);
    QList<ordered_json> editions;
    for (const ordered_json& item : *cached)
        if (external_search::normalizeTitle(jsonText(item, "title")) == title &&
            authorsFit(authorKey(item), author))
            editions.append(item);
    if (editions.isEmpty())
        return {option};
    return editions;
}

QCoro::Task<std::optional<ordered_json>> TitleCompletion::pick(ordered_json option,
                                                               QString fieldText)
{
    stop();
    // The field now shows the pick: answers still due for what was typed are not offered.
    latest_ = fieldText;
    const QList<ordered_json> editions = editionsOf(option, fieldText);
    if (editions.size() < 2 || closed_)
        co_return option;
    if (picker_)
        picker_->dismiss();
    // A missing or null author is passed on as none, which is distinct from an author that is an
    // empty text.
    std::optional<QString> author;
    if (option.is_object() && option.contains("author") && !option.at("author").is_null())
        author = jsonText(option, "author");
    auto* picker = new EditionPickerModel(editions, jsonText(option, "title"), author,
                                          s_.editionsWord ? s_.editionsWord() : QString(), this);
    picker_ = picker;
    emit editionPickerChanged();
    QPointer self(this);
    co_await qCoro(picker, &EditionPickerModel::closed);
    std::optional<ordered_json> chosen = picker->result();
    if (!self)
        co_return chosen;
    // A newer pick may have put its own picker here while this one was closing; only the picker
    // this call opened is cleared.
    if (picker_ == picker) {
        picker_ = nullptr;
        emit editionPickerChanged();
    }
    // Deleted later rather than at once, because the picker may still be emitting the signal that
    // resumed this coroutine.
    picker->deleteLater();
    co_return chosen;
}

void TitleCompletion::stop()
{
    // Only the delay is cancelled: a search already sent runs on, and its answer still has to pass
    // the test against latest_. The options shown stay as they are.
    cancelTimer();
    if (!closed_)
        setSearching(false);
}

void TitleCompletion::close()
{
    if (closed_)
        return;
    cancelTimer();
    setSearching(false);
    // Set before the picker is dismissed, so that whatever runs in response already finds the
    // completion closed.
    closed_ = true;
    if (picker_)
        picker_->dismiss();
}

void TitleCompletion::setSearching(bool searching)
{
    if (searching == searching_)
        return;
    searching_ = searching;
    emit searchingChanged();
}

void TitleCompletion::cancelTimer()
{
    if (timer_)
        s_.timers.cancel(*timer_);
    timer_.reset();
}

} // namespace vellumora
