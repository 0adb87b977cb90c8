/*
 * Keeps the state behind the book-source switches and the Google Books key field, and sends
 * changes to the core as profile updates. Reports arrive through applyUserStatus and
 * applyCoreSettings and land in stored_, what the core is known to hold; known_ is what the page
 * shows and sends. setSource alters known_ first and lets the coroutine writeNewest catch up,
 * which either makes stored_ match what was sent or rolls known_ back. The key has its own path,
 * saveKey to sendKey, and its own flag, so a key save and a switch write may overlap.
 */
#include "ui/settings/modules/search_sources_editor.h"

#include "platform/url_launcher.h"
#include "services/api/api_service.h"
#include "services/bridge/ffi_service_policy.h"
#include "services/preference_store.h"
#include "utils/async/detached.h"
#include "utils/debug_log.h"

#include <QPointer>

namespace vellumora {

namespace {

using nlohmann::ordered_json;

struct SourceRow
{
    const char* id;
    const char* title;
    const char* descKey;
    const char* icon;
    const char* tagKey;
};

// The order of the page; the titles are the services' own names.
constexpr SourceRow kSourceRows[] = {
    {"inventaire", "Inventaire.io", "source_inventaire_desc", "public", nullptr},
    {"bnf", "Bibliothèque Nationale (BNF)", "source_bnf_desc", "account_balance", nullptr},
    {"openlibrary", "OpenLibrary", "source_openlibrary_desc", "local_library", nullptr},
    {"google_books", "Google Books", "source_google_desc", "search", "google_books_advanced_tag"},
};

// Lets callers walk nested JSON without exceptions: a non-object and a missing key both give null.
// The pointer refers into `object` and is valid only while that JSON lives unchanged.
const ordered_json* sourcesMember(const ordered_json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A stored key as the core reports it (true), or as a text from an older server.
bool keyReported(const ordered_json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_string() && !value.get<std::string>().empty();
}

QString profileWriteError(const ApiResponse& reply)
{
    // The most specific text wins. A 503 with neither an "error" nor a status message gives "HTTP
    // 503"; a reply without a code gives "HTTP 0".
    if (const ordered_json* error = sourcesMember(reply.data, "error"); error && error->is_string())
        return QString::fromStdString(error->get<std::string>());
    if (reply.statusMessage && !reply.statusMessage->isEmpty())
        return *reply.statusMessage;
    return QStringLiteral("HTTP %1").arg(reply.statusCode.value_or(0));
}

// A fixed run of bullets: nothing of the key, not even its length.
constexpr int kMaskLength = 16;
constexpr char16_t kMaskCharacter = 0x2022;

} // namespace

SearchSourcesEditor::SearchSourcesEditor(Services services, QObject* parent)
    : QObject(parent), s_(std::move(services))
{
}

bool SearchSourcesEditor::sourceOn(const QString& id) const
{
    if (const auto it = known_.find(id); it != known_.end())
        return it->second;
    // Neither reported nor chosen yet, so the default applies: bnf is also off when no language
    // callback was given, google_books is off, and other ids are on.
    if (id == QLatin1String("bnf"))
        return s_.frenchInterface && s_.frenchInterface();
    return id != QLatin1String("google_books");
}

QVariantList SearchSourcesEditor::rows() const
{
    QVariantList out;
    for (const SourceRow& row : kSourceRows) {
        const QString id = QString::fromLatin1(row.id);
        out.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("title"), QString::fromUtf8(row.title)},
            {QStringLiteral("descKey"), QString::fromLatin1(row.descKey)},
            {QStringLiteral("icon"), QString::fromLatin1(row.icon)},
            {QStringLiteral("tagKey"), row.tagKey ? QString::fromLatin1(row.tagKey) : QString()},
            {QStringLiteral("value"), sourceOn(id)},
        });
    }
    return out;
}

QString SearchSourcesEditor::keyMask() const
{
    return keyPresent_ ? QString(kMaskLength, QChar(kMaskCharacter)) : QString();
}

bool SearchSourcesEditor::advancedExpanded() const
{
    // Until a choice is stored, the section follows the key: open with one present, closed
    // without.
    return s_.prefs.getBool(QString::fromLatin1(kAdvancedKey)).value_or(keyPresent_);
}

void SearchSourcesEditor::takeReported(std::map<QString, bool> reported)
{
    // Merges instead of replacing: an id this report leaves out keeps its value from an earlier
    // one.
    for (auto& [id, on] : reported)
        stored_[id] = on;
    // A write under way keeps the switches the user chose; its answer settles them.
    if (!writing_)
        known_ = stored_;
}

void SearchSourcesEditor::applyUserStatus(const ordered_json& status)
{
    const ordered_json* config = sourcesMember(status, "config");
    if (!config || !config->is_object())
        return;
    std::map<QString, bool> reported;
    if (const ordered_json* fallback = sourcesMember(*config, "fallback_preferences");
        fallback && fallback->is_object()) {
        for (const auto& [id, on] : fallback->items())
            if (on.is_boolean())
                reported[QString::fromStdString(id)] = on.get<bool>();
    }
    takeReported(std::move(reported));
    // A status without "api_keys" leaves keyPresent_ as it was; an "api_keys" object without
    // google_books clears it.
    if (const ordered_json* keys = sourcesMember(*config, "api_keys"); keys && keys->is_object()) {
        const ordered_json* google = sourcesMember(*keys, "google_books");
        keyPresent_ = google && keyReported(*google);
    }
    emit changed();
}

void SearchSourcesEditor::applyCoreSettings(const protocol::CoreSearchSettings& settings)
{
    std::map<QString, bool> reported;
    for (const auto& [id, on] : settings.enabledSources)
        reported[QString::fromStdString(id)] = on;
    takeReported(std::move(reported));
    const bool* stored = settings.apiKeysStored.find("google_books");
    keyPresent_ = stored && *stored;
    emit changed();
}

void SearchSourcesEditor::setSource(const QString& id, bool on)
{
    known_[id] = on;
    emit changed();
    // Raised before the check, so a running writeNewest finds it when its request ends and goes
    // round again. A second coroutine would let two requests overtake each other.
    pending_ = true;
    if (!writing_)
        runDetached(writeNewest());
}

QCoro::Task<void> SearchSourcesEditor::writeNewest()
{
    QPointer self(this);
    ApiService& api = s_.api;
    writing_ = true;
    while (pending_) {
        pending_ = false;
        // A snapshot, because setSource may change known_ during the await. Flip bnf and then
        // openlibrary while a request runs: one further round sends both. On success this copy
        // becomes stored_, as known_ may already be newer.
        const std::map<QString, bool> sending = known_;
        // Built before the await: g++ 12 cannot keep an initializer list across one.
        ordered_json body = ordered_json::object();
        ordered_json& switches = body["fallback_preferences"] = ordered_json::object();
        for (const auto& entry : sending)
            switches[entry.first.toStdString()] = entry.second;
        QString failure;
        try {
            const ApiResponse reply = co_await api.updateProfile(std::move(body));
            if (!reply.isSuccess())
                failure = profileWriteError(reply);
        } catch (...) {
            failure = ffi_policy::errorText(std::current_exception());
        }
        if (!failure.isEmpty())
            logging::log(QStringLiteral("Error updating search preference: ") + failure);
        // The editor may be destroyed while the request is out, which nulls self. The log line
        // above needs locals alone; members are touched from here on.
        if (!self)
            co_return;
        if (failure.isEmpty()) {
            stored_ = sending;
            continue;
        }
        // Choices made during the failed request are dropped with it, so the loop ends with known_
        // back at the last stored state.
        pending_ = false;
        known_ = stored_;
        emit changed();
        if (s_.error)
            s_.error(failure);
    }
    writing_ = false;
    emit settled();
}

void SearchSourcesEditor::setAdvancedExpanded(bool expanded)
{
    s_.prefs.setBool(QString::fromLatin1(kAdvancedKey), expanded);
    emit changed();
}

void SearchSourcesEditor::saveKey(const QString& text)
{
    if (savingKey_)
        return;
    // Trimming comes first, so blanks count as empty: that removes a stored key and does nothing
    // without one. With a key stored, the bullets followed by "abc" still hold a bullet and are
    // not sent.
    QString key = text.trimmed();
    // The bullets stand for the stored key; a text that still holds them is no new key.
    const bool unchanged = keyPresent_ ? key.contains(QChar(kMaskCharacter)) : key.isEmpty();
    if (unchanged)
        return;
    savingKey_ = true;
    emit changed();
    runDetached(sendKey(std::move(key)));
}

QCoro::Task<void> SearchSourcesEditor::sendKey(QString key)
{
    QPointer self(this);
    ApiService& api = s_.api;
    const bool removing = key.isEmpty();
    QString failure;
    {
        ordered_json body = ordered_json::object();
        body["api_keys"]["google_books"] = key.toStdString();
        // The body has its own copy by now; this overwrites the characters of the local string
        // before the wait.
        key.fill(QChar(0));
        try {
            const ApiResponse reply = co_await api.updateProfile(std::move(body));
            if (!reply.isSuccess())
                failure = profileWriteError(reply);
        } catch (...) {
            failure = ffi_policy::errorText(std::current_exception());
        }
    }
    if (!self)
        co_return;
    savingKey_ = false;
    if (failure.isEmpty()) {
        // Changed before the signals, so a field reading keyMask on keyFieldReset gets the new
        // mask, or an empty text after a removal. A failed save emits no reset.
        keyPresent_ = !removing;
        emit changed();
        emit keyFieldReset();
        if (s_.keySaved)
            s_.keySaved();
    } else {
        emit changed();
        if (s_.error)
            s_.error(failure);
    }
    emit settled();
}

void SearchSourcesEditor::openKeyHelp()
{
    s_.launcher.launch(QString::fromLatin1(kKeyHelpUrl));
}

} // namespace vellumora
