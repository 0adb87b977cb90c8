// The profile's summary cards (their order and hidden set, stored as JSON arrays of ids) and the
// yearly reading goal.

#include "ui/profile/profile_controller.h"

#include "providers/theme_provider.h"
#include "services/api/api_service.h"
#include "services/app_exception.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/display_format.h"
#include "utils/locale/label_text.h"
#include "utils/locale/number_format.h"

#include <QPointer>

#include <algorithm>

namespace vellumora {

using nlohmann::ordered_json;

// One card ready to show: the value is already formatted and the label already translated, so a
// new locale or status needs the card built again.
struct ProfileController::CardDef
{
    QString id;
    QString value;
    QString label;
    QString icon;
    QString color;
};

namespace {

// Stands in when the status has no yearly goal, and in the goal dialog when the goal is below 1.
constexpr int kDefaultGoal = 12;

// A JSON array of texts, or none for anything else.
std::optional<QStringList> storedIds(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // With exceptions off, broken text parses to a discarded value, which is no array and so ends
    // as none below.
    const ordered_json parsed = ordered_json::parse(text->toStdString(), nullptr, false);
    if (!parsed.is_array())
        return std::nullopt;
    QStringList ids;
    for (const ordered_json& item : parsed) {
        // One item that is not a text rejects the whole array: ["books_read", 3] gives none, not a
        // shortened list. An empty array is still a valid answer.
        if (!item.is_string())
            return std::nullopt;
        ids.append(QString::fromStdString(item.get<std::string>()));
    }
    return ids;
}

QString idArray(const QStringList& ids)
{
    ordered_json array = ordered_json::array();
    for (const QString& id : ids)
        array.push_back(id.toStdString());
    return QString::fromStdString(array.dump());
}

// Follows the path one key at a time. A missing key, a step that is no object or an end that is no
// number gives 0: for {"tracks": {}} the path tracks, lender, current stops at lender.
double cardNumber(const ordered_json& map, std::initializer_list<const char*> path)
{
    const ordered_json* at = &map;
    for (const char* key : path) {
        if (!at->is_object())
            return 0;
        const auto it = at->find(key);
        if (it == at->end())
            return 0;
        at = &*it;
    }
    return at->is_number() ? at->get<double>() : 0;
}

QString wholeText(double value, const AppLocale& locale)
{
    // The cast drops the fraction, so 3.9 is shown as 3.
    return NumberFormat::count(static_cast<std::int64_t>(value), locale);
}

} // namespace

const QStringList& ProfileController::cardIds()
{
    // The default order, and the only ids accepted from the stored one. The two sales cards must
    // stay last, because resetStatCards cuts the list after the first four when there are no
    // sales.
    static const QStringList ids{"total_books",     "books_read",    "books_lent",
                                 "books_this_year", "total_revenue", "sales_count"};
    return ids;
}

// Gives none for an unknown id, and for a sales card while commerce is off or no sales are loaded.
// The callers use that to leave a card out without removing it from cardOrder_.
std::optional<ProfileController::CardDef> ProfileController::card(const QString& id) const
{
    // Before a status is there, the empty object makes the first four cards show 0 instead of
    // disappearing.
    const ordered_json status = status_.value_or(ordered_json::object());
    const auto make = [&](QString value, const char* label, const char* icon, const char* color) {
        return CardDef{id, std::move(value), text(label), QString::fromLatin1(icon),
                       QString::fromLatin1(color)};
    };
    if (id == QLatin1String("total_books"))
        return make(
            wholeText(cardNumber(status, {"tracks", "collector", "current"}), s_.settings.locale()),
            "my_books", "menu_book", "#2563EB");
    if (id == QLatin1String("books_read"))
        return make(
            wholeText(cardNumber(status, {"config", "total_books_read"}), s_.settings.locale()),
            "stat_read", "check_circle", "#059669");
    if (id == QLatin1String("books_lent"))
        return make(
            wholeText(cardNumber(status, {"tracks", "lender", "current"}), s_.settings.locale()),
            "stat_lent", "handshake", "#D97706");
    if (id == QLatin1String("books_this_year"))
        return make(wholeText(cardNumber(status, {"config", "reading_goal_progress"}),
                              s_.settings.locale()),
                    "books_finished_year", "calendar_month", "#7C3AED");
    const bool sales = s_.settings.commerceEnabled() && sales_.has_value();
    if (sales && id == QLatin1String("total_revenue"))
        return make(DisplayFormat(s_.settings.locale())
                        .money(cardNumber(*sales_, {"total_revenue"}), s_.settings.currency()),
                    "total_revenue", "payments", "#0D9488");
    if (sales && id == QLatin1String("sales_count"))
        return make(wholeText(cardNumber(*sales_, {"sales_count"}), s_.settings.locale()),
                    "sales_count", "receipt_long", "#DB2777");
    return std::nullopt;
}

QVariantList ProfileController::statCards() const
{
    QVariantList out;
    for (const QString& id : cardOrder_) {
        if (hiddenCards_.contains(id))
            continue;
        if (const std::optional<CardDef> def = card(id))
            out.append(QVariantMap{{QStringLiteral("id"), def->id},
                                   {QStringLiteral("value"), def->value},
                                   {QStringLiteral("label"), def->label},
                                   {QStringLiteral("icon"), def->icon},
                                   {QStringLiteral("color"), def->color}});
    }
    return out;
}

// Hidden cards are kept here, so that they can be switched on again. The row numbers given to
// moveStatCard count in this list, not in cardOrder_.
QStringList ProfileController::editableCards() const
{
    QStringList ids;
    for (const QString& id : cardOrder_)
        if (card(id))
            ids.append(id);
    return ids;
}

QVariantList ProfileController::statEditRows() const
{
    QVariantList out;
    for (const QString& id : editableCards()) {
        // editableCards has just kept only the ids that card can build, so the optional holds a
        // value.
        const CardDef def = *card(id);
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("title"), def.label},
                               {QStringLiteral("icon"), def.icon},
                               {QStringLiteral("color1"), def.color},
                               {QStringLiteral("color2"), def.color},
                               {QStringLiteral("hidden"), hiddenCards_.contains(id)}});
    }
    return out;
}

void ProfileController::loadStatCardPrefs()
{
    if (const std::optional<QStringList> stored =
            storedIds(s_.prefs.getString(QString::fromLatin1(kCardOrderKey)))) {
        // Unknown and repeated ids are dropped, then the missing ones follow in default order. A
        // stored ["books_lent", "x", "books_lent"] becomes books_lent, total_books, books_read,
        // books_this_year, total_revenue, sales_count.
        QStringList order;
        for (const QString& id : *stored)
            if (cardIds().contains(id) && !order.contains(id))
                order.append(id);
        for (const QString& id : cardIds())
            if (!order.contains(id))
                order.append(id);
        cardOrder_ = order;
    }
    // Ids are not checked here: one that is not in cardOrder_ hides nothing. With nothing readable
    // stored, the current set stays.
    if (const std::optional<QStringList> hidden =
            storedIds(s_.prefs.getString(QString::fromLatin1(kCardHiddenKey))))
        hiddenCards_ = QSet<QString>(hidden->begin(), hidden->end());
    emit changed();
}

void ProfileController::saveCardOrder()
{
    s_.prefs.setString(QString::fromLatin1(kCardOrderKey), idArray(cardOrder_));
}

void ProfileController::saveCardHidden()
{
    QStringList hidden(hiddenCards_.begin(), hiddenCards_.end());
    // A set has no fixed order; sorting makes the same hidden cards give the same stored text.
    hidden.sort();
    s_.prefs.setString(QString::fromLatin1(kCardHiddenKey), idArray(hidden));
}

void ProfileController::setStatEditMode(bool on)
{
    if (on == statEditMode_)
        return;
    statEditMode_ = on;
    emit changed();
}

void ProfileController::moveStatCard(int from, int to)
{
    const QStringList rows = editableCards();
    // A target past the last row is allowed and means the end of the list.
    if (from < 0 || from >= rows.size() || to < 0)
        return;
    // The target was counted with the dragged row still in place, and taking it out moves the rows
    // below up by one. With rows A B C D, from 0 and to 2, to becomes 1; the others are B C D, so
    // A lands before C: B A C D.
    if (from < to)
        --to;
    const QString moved = rows[from];
    QStringList others = rows;
    others.removeAt(from);
    // Must come before the insert, so that the index looked up there fits the list without the
    // moved card.
    cardOrder_.removeAll(moved);
    // The card lands before the row it was dropped on; below the last row it goes to the end,
    // and cards that are not in the list keep their places.
    if (to < others.size())
        cardOrder_.insert(cardOrder_.indexOf(others[to]), moved);
    else
        cardOrder_.append(moved);
    emit changed();
    saveCardOrder();
}

void ProfileController::toggleStatCard(const QString& id)
{
    // remove tells whether the id was in the set, so one call both tests for it and shows the card
    // again.
    if (!hiddenCards_.remove(id))
        hiddenCards_.insert(id);
    emit changed();
    saveCardHidden();
}

void ProfileController::resetStatCards()
{
    cardOrder_ = cardIds().mid(0, sales_ ? 6 : 4);
    hiddenCards_.clear();
    statEditMode_ = false;
    emit changed();
    // The keys are removed, not written with the defaults, so loadStatCardPrefs finds nothing
    // stored and changes neither the order nor the hidden set.
    s_.prefs.remove(QString::fromLatin1(kCardOrderKey));
    s_.prefs.remove(QString::fromLatin1(kCardHiddenKey));
}

QVariantMap ProfileController::goal() const
{
    const ordered_json status = status_.value_or(ordered_json::object());
    // cardNumber gives 0 for a missing goal as well as for a goal of 0, so the key is looked up
    // first: only a missing one becomes the default. The checks also come before each const
    // operator[], which needs its key to exist.
    const auto goalValue = static_cast<std::int64_t>(
        status.is_object() && status.contains("config") && status["config"].is_object() &&
                status["config"].contains("reading_goal_yearly")
            ? cardNumber(status, {"config", "reading_goal_yearly"})
            : kDefaultGoal);
    const auto progress =
        static_cast<std::int64_t>(cardNumber(status, {"config", "reading_goal_progress"}));
    // A goal of 0 gives 0 instead of a division by zero, and reading past the goal stops at 1: 15
    // of 12 books counts as 1.0.
    const double fraction =
        goalValue > 0 ? std::clamp(double(progress) / double(goalValue), 0.0, 1.0) : 0.0;
    // Cut, not rounded: 11 of 12 books is 0.9166, shown as 91.
    const int percent = static_cast<int>(fraction * 100);
    const AppLocale locale = s_.settings.locale();
    const QString progressText =
        TranslationService::plural(locale, QStringLiteral("books_read_count"), progress);
    return {
        {QStringLiteral("goal"), qint64(goalValue)},
        {QStringLiteral("progress"), qint64(progress)},
        {QStringLiteral("fraction"), fraction},
        {QStringLiteral("percent"), percent},
        {QStringLiteral("reached"), fraction >= 1.0},
        {QStringLiteral("goalText"), NumberFormat::count(goalValue, locale)},
        {QStringLiteral("perYear"),
         TranslationService::plural(locale, QStringLiteral("books_per_year_unit"), goalValue)},
        {QStringLiteral("progressText"), progressText},
        {QStringLiteral("accessible"), text("progress") + QStringLiteral(", ") +
                                           NumberFormat::percent(percent, locale) +
                                           QStringLiteral(", ") + progressText},
    };
}

int ProfileController::goalDialogStart() const
{
    const qint64 current = goal().value(QStringLiteral("goal")).toLongLong();
    // Keeps the start between 1 and 100: a goal of 250 starts at 100, a goal of 0 at the default.
    return current >= 1 ? int(std::min<qint64>(current, 100)) : kDefaultGoal;
}

void ProfileController::saveGoal(int chosen, bool moved)
{
    const qint64 current = goal().value(QStringLiteral("goal")).toLongLong();
    // An untouched dialog saves the goal itself, not its capped start value: a goal of 250 shown
    // as 100 stays 250.
    const int value = moved ? chosen : (current >= 1 ? int(current) : kDefaultGoal);
    runDetached(updateReadingGoal(value));
}

QCoro::Task<void> ProfileController::updateReadingGoal(int newGoal)
{
    // Cleared when the controller is destroyed; after the wait, members may be used only once this
    // has been tested.
    QPointer self(this);
    ApiService& api = s_.api;
    // Read before the wait: the page may be gone when the answer comes.
    const QString unknown = text("unknown_error");
    try {
        const ApiResponse answer = co_await api.updateGamificationConfig(newGoal);
        // Thrown so that a refused update takes the same path to the error message as a failed
        // call.
        if (!answer.isSuccess())
            throw AppException(answer.statusMessage.value_or(unknown));
    } catch (...) {
        if (self)
            s_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error_updating"),
                                               ffi_policy::errorText(std::current_exception())));
        co_return;
    }
    // Done before the test of self: the goal has changed even if the page is gone, and the cached
    // status still holds the old one.
    ProfileStatusCache::clear();
    if (!self)
        co_return;
    // Runs on its own, so the success message does not wait for the new status.
    runDetached(fetchStatus());
    s_.snackBars.success(text("goal_updated"));
}

} // namespace vellumora
