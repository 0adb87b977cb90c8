#pragma once

#include "services/http/http_client.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace vellumora {

class AppRouter;
class ShareSheet;
class SnackBarHost;
class ThemeProvider;

// The feedback form: a bug report or a feature request, sent to the hub (which files it under
// an issue key), copied as Markdown or handed to the share sheet. The fields are checked only
// when one of the three actions is pressed.
class FeedbackController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool isBug READ isBug WRITE setIsBug NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY changed)
    Q_PROPERTY(QString titleError READ titleError NOTIFY changed)
    Q_PROPERTY(QString descriptionError READ descriptionError NOTIFY changed)
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY changed)
    Q_PROPERTY(QString osName READ osName CONSTANT)

public:
    static constexpr const char* kUnknownVersion = "Unknown";

    // `hubUrl` is the hub's base address; `appVersion` the package's version ("" when the
    // package does not say).
    FeedbackController(HttpClient client, QString hubUrl, QString appVersion,
                       const ThemeProvider& settings, SnackBarHost& snackBars,
                       ShareSheet& shareSheet, AppRouter& router, QObject* parent = nullptr);

    bool isBug() const { return isBug_; }
    void setIsBug(bool bug);
    const QString& title() const { return title_; }
    void setTitle(const QString& text);
    const QString& description() const { return description_; }
    void setDescription(const QString& text);
    // The third field: steps to reproduce for a bug, the proposed solution for a feature.
    const QString& details() const { return details_; }
    void setDetails(const QString& text);
    const QString& titleError() const { return titleError_; }
    const QString& descriptionError() const { return descriptionError_; }
    bool sending() const { return sending_; }
    const QString& appVersion() const { return appVersion_; }
    // The operating system the reports are filed from, as it names itself ("Debian GNU/Linux 12
    // (bookworm)"), else its kind ("linux").
    static QString osName();

    // Checks the required fields and shows their messages; true when the form may go.
    bool validate();
    // The report as the hub takes it.
    nlohmann::ordered_json requestBody() const;
    // The report as Markdown for an issue tracker (the title is not part of it).
    QString markdown() const;
    // The text handed to the share sheet.
    QString shareText() const;
    QString shareSubject() const;

    QCoro::Task<void> submitFeedback();

    Q_INVOKABLE void submit();
    Q_INVOKABLE void copyToClipboard();
    Q_INVOKABLE void share();

signals:
    void changed();

private:
    QString text(const char* key) const;
    QString languageCode() const;

    HttpClient client_;
    QString hubUrl_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    ShareSheet& shareSheet_;
    QPointer<AppRouter> router_;

    bool isBug_ = true;
    QString title_;
    QString description_;
    QString details_;
    QString titleError_;
    QString descriptionError_;
    bool sending_ = false;
    QString appVersion_ = QString::fromLatin1(kUnknownVersion);
};

} // namespace vellumora
