/*
 * Finds libraries by name and lets the user browse or ask to connect to one. A search merges the
 * hub's answer with the libraries discovered on the local network into results_, kept as JSON;
 * results() turns that into rows for the view, and browse and connectTo take a row's index back to
 * find its entry. The status of an entry decides what is possible: only "active" can be browsed,
 * and only those neither active nor pending can be connected to. Work runs in detached coroutines,
 * so after waiting for a reply they check that the controller still exists before touching it.
 */
#include "ui/network/connections/search_peer_controller.h"

#include "providers/network/relation_merger.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vellumora {

namespace {

using nlohmann::ordered_json;

// Gives an empty string for a non-object, a missing key or a value that is not a string, where a
// direct get would throw. Callers therefore need only test for empty.
QString peerSearchField(const ordered_json& result, const char* key)
{
    if (!result.is_object())
        return {};
    const auto found = result.find(key);
    if (found == result.end() || !found->is_string())
        return {};
    return QString::fromStdString(found->get<std::string>());
}

// The hub answers {"data": [...]}; a bare list is taken as it is, anything else finds nothing.
ordered_json peerSearchResults(const ordered_json& body)
{
    if (body.is_array())
        return body;
    if (body.is_object()) {
        const auto data = body.find("data");
        if (data != body.end() && data->is_array())
            return *data;
    }
    return ordered_json::array();
}

// Takes the most telling text there is: the body's "error", then the status message, then the
// status code as a number, else an empty string. An error that is not a string is written out as
// JSON, so {"error": {"code": 5}} reads {"code":5}.
QString peerSearchReplyError(const ApiResponse& reply)
{
    if (reply.data.is_object()) {
        const auto error = reply.data.find("error");
        if (error != reply.data.end())
            return error->is_string() ? QString::fromStdString(error->get<std::string>())
                                      : QString::fromStdString(error->dump());
    }
    if (reply.statusMessage)
        return *reply.statusMessage;
    return reply.statusCode ? QString::number(*reply.statusCode) : QString();
}

// The libraries found on the local network whose name holds the text, after those of the search:
// one found both ways is listed once, at the address it announces when the search had none.
void addDiscovered(ordered_json& results, const QList<DiscoveredPeer>& found, const QString& query)
{
    for (const DiscoveredPeer& peer : found) {
        if (!peer.name.contains(query, Qt::CaseInsensitive))
            continue;
        const std::string url = installationUrl(peer).toStdString();
        const std::string uuid = peer.libraryId.value_or(QString()).toStdString();
        auto same = std::find_if(results.begin(), results.end(), [&](const ordered_json& r) {
            // Without the test for an empty uuid, two libraries that both have an empty one would
            // count as the same. A missing field is compared as JSON null, which never equals a
            // string.
            return (!uuid.empty() && r.value("library_uuid", ordered_json()) == uuid) ||
                   r.value("url", ordered_json()) == url;
        });
        if (same != results.end()) {
            // The search's own entry wins: only an empty address is filled in, and its name,
            // status and id stay as they were.
            if (peerSearchField(*same, "url").isEmpty())
                (*same)["url"] = url;
            continue;
        }
        // The status "none" falls under "other" in peerStatusKind, which is what lets runConnect
        // accept the entry.
        ordered_json found{{"id", nullptr},
                           {"name", peer.name.toStdString()},
                           {"url", url},
                           {"status", "none"},
                           {"library_uuid", nullptr}};
        if (!uuid.empty())
            found["library_uuid"] = uuid;
        // Later peers are compared with this entry too, so a library announced twice at one
        // address is listed once.
        results.push_back(std::move(found));
    }
}

// Narrows the status to three values; a missing or unknown one becomes "other", and so can be
// connected to.
QString peerStatusKind(const ordered_json& result)
{
    const QString status = peerSearchField(result, "status");
    if (status == QLatin1String("active") || status == QLatin1String("pending"))
        return status;
    return QStringLiteral("other");
}

} // namespace

SearchPeerController::SearchPeerController(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps))
{
}

QString SearchPeerController::emptyText() const
{
    // searchedText_ is set only by a search that brought a list, so after a first search that
    // fails the prompt is still the text given.
    if (searchedText_.isEmpty())
        return text("peer_search_prompt");
    return text("peer_search_no_match").replace(QStringLiteral("{query}"), searchedText_);
}

QString SearchPeerController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return deps_.translate ? deps_.translate(k) : k;
}

QString SearchPeerController::counted(const char* key, qint64 count) const
{
    const QString k = QString::fromLatin1(key);
    // With no counting function the key and number are joined, as in "books_count 12".
    return deps_.counted ? deps_.counted(k, count) : k + QLatin1Char(' ') + QString::number(count);
}

void SearchPeerController::search(const QString& query)
{
    runDetached(runSearch(query));
}

QCoro::Task<void> SearchPeerController::runSearch(QString query)
{
    if (query.isEmpty())
        co_return;
    // Numbers the searches so that only the newest may write its outcome. If one search takes 4
    // and the next 5, the reply to 4 finds latestSearch_ at 5 and is dropped, even when it arrives
    // last. An empty query returns above and leaves a running search valid.
    const int mine = ++latestSearch_;
    loading_ = true;
    // Only the error is cleared; the earlier results stay until a new list replaces them.
    error_.clear();
    emit changed();
    QPointer self(this);
    std::optional<ordered_json> found;
    QString failure;
    try {
        const ApiResponse reply = co_await deps_.search(query);
        if (reply.isSuccess()) {
            found = peerSearchResults(reply.data);
            // What the hub could not be asked is said; what this library knows is still shown.
            failure = peerSearchField(reply.data, "hub_error");
        } else {
            failure = peerSearchReplyError(reply);
        }
    } catch (const std::exception& e) {
        // Only local variables are written until the check below, since the controller may be gone
        // by now.
        failure = QString::fromUtf8(e.what());
    }
    // An outdated search leaves loading_ set, because the newer one is still to clear it.
    if (!self || mine != latestSearch_)
        co_return;
    if (found) {
        if (deps_.discovered)
            addDiscovered(*found, deps_.discovered(), query);
        // Moving the list out leaves the optional itself filled, so the tests of found below still
        // tell whether a list came.
        results_ = std::move(*found);
    }
    // A list and an error can stand together: a successful reply with a "hub_error" shows its
    // results and the message. With no list there is always an error, if only the general text.
    if (!found || !failure.isEmpty())
        error_ = failure.isEmpty()
                     ? text("connection_error")
                     : LabelText::join(text(LabelText::kKey), text("connection_error"), failure);
    if (found)
        searchedText_ = query;
    loading_ = false;
    emit changed();
}

QVariantList SearchPeerController::results() const
{
    QVariantList out;
    out.reserve(static_cast<qsizetype>(results_.size()));
    int index = 0;
    for (const auto& result : results_) {
        const QString url = peerSearchField(result, "url");
        // The detail line is the address, or failing that the number of books. An entry with no
        // address and a book_count of 12 shows the counted text for 12; a count that is not an
        // integer leaves the line empty.
        QString detail = url;
        if (url.isEmpty() && result.is_object() && result.contains("book_count") &&
            result["book_count"].is_number_integer())
            detail = counted("books_count", result["book_count"].get<qint64>());
        // The index is the entry's position in results_, which browse and connectTo expect back.
        out.push_back(QVariantMap{{QStringLiteral("index"), index++},
                                  {QStringLiteral("name"), peerSearchField(result, "name")},
                                  {QStringLiteral("url"), url},
                                  {QStringLiteral("detail"), detail},
                                  {QStringLiteral("status"), peerStatusKind(result)}});
    }
    return out;
}

QVariantMap SearchPeerController::browseExtra(const ordered_json& result)
{
    // Stays 0 when the entry has no integer id, such as the null given to libraries added from the
    // local network.
    qint64 id = 0;
    if (result.is_object()) {
        const auto found = result.find("id");
        if (found != result.end() && found->is_number_integer())
            id = found->get<qint64>();
    }
    // Both values are needed; one without the other counts as no relay credentials.
    const bool relay = !peerSearchField(result, "relay_url").isEmpty() &&
                       !peerSearchField(result, "mailbox_id").isEmpty();
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), peerSearchField(result, "name")},
            {QStringLiteral("url"), peerSearchField(result, "url")},
            {QStringLiteral("hasRelayCredentials"), relay}};
}

void SearchPeerController::browse(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size())
        return;
    const ordered_json& result = results_[static_cast<std::size_t>(index)];
    if (peerStatusKind(result) != QLatin1String("active"))
        return;
    const QVariantMap extra = browseExtra(result);
    // An id of 7 gives "/peers/7/books".
    const QString location =
        QStringLiteral("/peers/%1/books").arg(extra.value(QStringLiteral("id")).toLongLong());
    runDetached(deps_.push(location, extra));
}

void SearchPeerController::openScanner()
{
    runDetached(deps_.push(QStringLiteral("/scan-qr"), {}));
}

void SearchPeerController::connectTo(int index)
{
    runDetached(runConnect(index));
}

QCoro::Task<void> SearchPeerController::runConnect(int index)
{
    // connecting_ lets one request run at a time; further calls return without a message until it
    // is answered.
    if (connecting_ || index < 0 || static_cast<std::size_t>(index) >= results_.size())
        co_return;
    const ordered_json result = results_[static_cast<std::size_t>(index)];
    if (peerStatusKind(result) != QLatin1String("other"))
        co_return;
    const QString name = peerSearchField(result, "name");
    const QString url = peerSearchField(result, "url");
    const QString nodeId = peerSearchField(result, "node_id");
    // Handled before connecting_ is set, so this way out has no flag to clear. The id is
    // percent-encoded to stay one path segment: "a/b" becomes "a%2Fb".
    if (url.isEmpty() && !nodeId.isEmpty()) {
        // Known only from the hub: its directory page shows it and asks to follow it.
        co_await deps_.push(QStringLiteral("/directory/") +
                                QString::fromLatin1(QUrl::toPercentEncoding(nodeId)),
                            {});
        co_return;
    }
    connecting_ = true;
    QPointer self(this);
    QString failure;
    bool sent = false;
    try {
        const ApiResponse reply = co_await deps_.connect(name, url);
        // An answer of 400 or more is a refusal, not a request on its way.
        sent = reply.statusCode && *reply.statusCode < 400;
        if (!sent)
            failure = peerSearchReplyError(reply);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Cleared for success, refusal and exception alike, or no later request could start.
    connecting_ = false;
    if (sent) {
        deps_.snackBars.success(text("request_sent_to") + QLatin1Char(' ') + name);
        // True is the result on which openLibrarySearch in the network page reloads its list.
        // Nothing of this object is used after the call, as closing may end it.
        if (deps_.close)
            deps_.close(true);
        co_return;
    }
    // Reached on a refusal or an exception; the entry stays listed, so the user can try again.
    deps_.snackBars.error(failure.isEmpty() ? text("connection_error")
                                            : LabelText::join(text(LabelText::kKey),
                                                              text("connection_error"), failure));
}

} // namespace vellumora
