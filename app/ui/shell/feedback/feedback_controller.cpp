/*
 * Holds the feedback form and sends, copies or shares its contents. The three actions pass
 * validate first, then build their text from the same trimmed fields: requestBody for the hub,
 * markdown for the clipboard, and shareText around that Markdown for the share sheet. Sending is a
 * coroutine guarded by sending_, so a second press during a request does nothing. The properties,
 * apart from the constant system name, share the one changed signal, so a single emit makes their
 * bindings read again.
 */
#include "ui/shell/feedback/feedback_controller.h"

#include "platform/share_sheet.h"
#include "providers/theme_provider.h"
#include "services/app_exception.h"
#include "services/translation_service.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "ui/frame/routing/app_router.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QSysInfo>

namespace vellumora {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The failure text of an answer other than 201: the body's `error` member as it comes, else
// `unknown`.
QString answerError(const HttpResponse& response, const QString& unknown)
{
    const auto& body = response.data;
    if (body.is_object()) {
        const auto error = body.find("error");
        // An error member that is not a string, such as a number or an object, counts as none.
        if (error != body.end() && error->is_string())
            return QString::fromStdString(error->get<std::string>());
    }
    return unknown;
}

} // namespace

// A blank version leaves appVersion_ at its default, "Unknown", and is only logged. The references
// must outlive the controller; the router is held in a QPointer, so it may go first.
FeedbackController::FeedbackController(HttpClient client, QString hubUrl, QString appVersion,
                                       const ThemeProvider& settings, SnackBarHost& snackBars,
                                       ShareSheet& shareSheet, AppRouter& router, QObject* parent)
    : QObject(parent), client_(std::move(client)), hubUrl_(std::move(hubUrl)), settings_(settings),
      snackBars_(snackBars), shareSheet_(shareSheet), router_(&router)
{
    if (appVersion.trimmed().isEmpty())
        qDebug().noquote() << "Error getting package info: the package names no version";
    else
        appVersion_ = appVersion.trimmed();
}

QString FeedbackController::text(const char* key) const
{
    return TranslationService::translate(settings_.locale(), QString::fromLatin1(key));
}

QString FeedbackController::osName()
{
    // An empty name and the literal "unknown" both fall back to productType().
    const QString named = QSysInfo::prettyProductName().trimmed();
    if (!named.isEmpty() && named != QLatin1String("unknown"))
        return named;
    return QSysInfo::productType();
}

QString FeedbackController::languageCode() const
{
    return settings_.locale().languageCode;
}

// An equal value returns early, here and in the setters below, so that QML writing back what it
// just read raises no new signal. The setters leave the error texts alone; these change only in
// validate.
void FeedbackController::setIsBug(bool bug)
{
    if (bug == isBug_)
        return;
    isBug_ = bug;
    emit changed();
}

void FeedbackController::setTitle(const QString& text)
{
    if (text == title_)
        return;
    title_ = text;
    emit changed();
}

void FeedbackController::setDescription(const QString& text)
{
    if (text == description_)
        return;
    description_ = text;
    emit changed();
}

void FeedbackController::setDetails(const QString& text)
{
    if (text == details_)
        return;
    details_ = text;
    emit changed();
}

// Both fields are checked before returning, so both messages can appear at once, and a field
// filled since then loses its old one. A text of spaces counts as empty. The messages are
// translated here and keep that language until the next check.
bool FeedbackController::validate()
{
    titleError_ = title_.trimmed().isEmpty() ? text("feedback_title_required") : QString();
    descriptionError_ =
        description_.trimmed().isEmpty() ? text("feedback_description_required") : QString();
    emit changed();
    return titleError_.isEmpty() && descriptionError_.isEmpty();
}

// The details travel inside the description, under a heading chosen by the kind. A bug with
// description "Crash" and details "Open it" gives "Crash", an empty line, "Steps to reproduce:"
// and, on the last line, "Open it". Blank details add nothing.
nlohmann::ordered_json FeedbackController::requestBody() const
{
    QString body = description_.trimmed();
    const QString details = details_.trimmed();
    if (!details.isEmpty()) {
        body += QStringLiteral("\n\n") +
                (isBug_ ? QStringLiteral("Steps to reproduce:")
                        : QStringLiteral("Proposed solution:")) +
                '\n' + details;
    }
    nlohmann::ordered_json json;
    json["type"] = isBug_ ? "bug" : "feature";
    json["title"] = utf8(title_.trimmed());
    json["description"] = utf8(body);
    // A list of pairs that each begin with a string becomes a JSON object, not an array.
    json["context"] = {{"app_version", utf8(appVersion_)},
                       {"os", utf8(osName())},
                       {"language", utf8(languageCode())}};
    return json;
}

// Blank details leave out their heading too, and only a bug report lists the environment. An empty
// argument to line() adds an empty line.
QString FeedbackController::markdown() const
{
    QString md;
    auto line = [&md](const QString& text) { md += text + '\n'; };
    const QString details = details_.trimmed();
    if (isBug_) {
        line(QStringLiteral("**Describe the bug**"));
        line(description_.trimmed());
        line({});
        if (!details.isEmpty()) {
            line(QStringLiteral("**To Reproduce**"));
            line(details);
            line({});
        }
        line(QStringLiteral("**Environment**"));
        line(QStringLiteral("- App Version: ") + appVersion_);
        line(QStringLiteral("- OS: ") + osName());
        line(QStringLiteral("- Language: ") + languageCode());
    } else {
        line(QStringLiteral("**Is your feature request related to a problem? Please describe.**"));
        line(description_.trimmed());
        line({});
        if (!details.isEmpty()) {
            line(QStringLiteral("**Describe the solution you'd like**"));
            line(details);
        }
    }
    return md;
}

QString FeedbackController::shareText() const
{
    return title_.trimmed() + QStringLiteral("\n\n") + markdown() +
           QStringLiteral("\n\nReported via Vellumora App");
}

QString FeedbackController::shareSubject() const
{
    return QStringLiteral("Vellumora Feedback: ") + title_.trimmed();
}

QCoro::Task<void> FeedbackController::submitFeedback()
{
    if (sending_ || !validate())
        co_return;
    QPointer self(this);
    sending_ = true;
    emit changed();

    // Kept outside the controller: the answer may arrive after the screen is gone.
    SnackBarHost* snackBars = &snackBars_;
    QString failure;
    try {
        QString base = hubUrl_;
        // Removes all trailing slashes, so the joined address has just one before "api".
        while (base.endsWith('/'))
            base.chop(1);
        // The body is built before the wait, so edits made while the request runs do not reach it.
        const HttpResponse response =
            co_await client_.post(base + QStringLiteral("/api/feedback"), requestBody());
        if (!self)
            co_return;
        // Only 201 is success: a 200 ends as a failure, with the body's error text or the
        // translated unknown_error.
        if (response.statusCode != 201)
            throw AppException(answerError(response, text("unknown_error")));
        const auto& data = response.data;
        const auto key = data.is_object() ? data.find("issueKey") : data.end();
        if (!data.is_object() || key == data.end() || !key->is_string())
            throw AppException(QStringLiteral("the hub's answer names no issue key"));
        snackBars->success(text("feedback_success") + QStringLiteral(" (") +
                           QString::fromStdString(key->get<std::string>()) + ')');
        // Cleared before pop(), since leaving the screen may destroy this controller; no member is
        // used after that call.
        sending_ = false;
        if (router_)
            router_->pop();
        co_return;
    } catch (const ApiRequestError& e) {
        // A failure status carries the hub's own error text.
        failure = e.response()
                      ? AppException(answerError(*e.response(), text("unknown_error"))).what()
                      : QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    snackBars->error(
        LabelText::join(text(LabelText::kKey), text("feedback_error_sending"), failure));
    sending_ = false;
    emit changed();
}

void FeedbackController::submit()
{
    runDetached(submitFeedback());
}

// The title is required here too, although the copied Markdown does not contain it.
void FeedbackController::copyToClipboard()
{
    if (!validate())
        return;
    QGuiApplication::clipboard()->setText(markdown());
    snackBars_.success(text("feedback_copied"));
}

void FeedbackController::share()
{
    if (!validate())
        return;
    // Only the outcome Copied is followed by a message; any other ends without one.
    if (shareSheet_.share(shareText(), shareSubject()) == ShareSheet::Outcome::Copied)
        snackBars_.info(text("feedback_share_copied"));
}

} // namespace vellumora
