#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class AppRouter;
class ThemeProvider;

// The help page: one card per topic the user's modules allow, at most one open, the requested
// topic opened and scrolled to once, and the shortcuts (tour, mail to the support address,
// problem report, import; animation tests with the developer tools).
class HelpController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QVariantList topics READ topics NOTIFY topicsChanged)
    Q_PROPERTY(int expandedIndex READ expandedIndex NOTIFY expandedChanged)
    Q_PROPERTY(bool devToolsShown READ devToolsShown CONSTANT)

public:
    static constexpr const char* kSupportAddress = "support@vellumora.app";
    using OpenMail = std::function<bool(const QUrl&)>;

    // `topic`: the card to open (from "/help?topic="); `openMail` hands a mailto address to the
    // mail program and says whether it could.
    HelpController(const ThemeProvider& settings, AppRouter& router, std::optional<QString> topic,
                   bool devToolsShown, OpenMail openMail, QObject* parent = nullptr);

    // The mail to the support address, its subject in the interface language.
    QUrl contactAddress() const;

    // Recomputes the topics from the settings (the page calls it once it is shown, so that it
    // hears scrollRequested); the first time the requested topic is among them it is opened and
    // scrollRequested follows.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggle(int index);
    Q_INVOKABLE void openCallToAction(int index);
    Q_INVOKABLE void startTour();
    Q_INVOKABLE void contactUs();
    Q_INVOKABLE void reportProblem();
    Q_INVOKABLE void importFromApp();
    Q_INVOKABLE void animationTests();

    QVariantList topics() const { return topics_; }
    int expandedIndex() const { return expandedIndex_; }
    bool devToolsShown() const { return devToolsShown_; }

signals:
    void topicsChanged();
    void expandedChanged();
    // The card at `index` should be scrolled into view.
    void scrollRequested(int index);

private:
    void updateTopics();
    void push(const QString& location);

    const ThemeProvider& settings_;
    QPointer<AppRouter> router_;
    std::optional<QString> topic_;
    bool devToolsShown_;
    OpenMail openMail_;
    QVariantList topics_;
    int expandedIndex_ = -1;
    bool didScrollToTopic_ = false;
};

} // namespace vellumora
