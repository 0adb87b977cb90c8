#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vellumora {

// The search of the settings page: which groups a typed text finds, and whether a row's own keys
// hold it. A key is matched by its text in the interface language (its own text when it has no
// translation), lower-cased; the query is lower-cased too but neither trimmed nor stripped of its
// accents, so "   " finds only texts with spaces and "pret" does not find "prêt". The lower-cased
// texts are kept per language, so a keystroke reads no translation table.
class SettingsSearchIndex
{
public:
    struct Group
    {
        QString id;
        QString titleKey;
        QString icon;
        QStringList searchKeys;
        // A group whose rows are still to come is never shown; its keys are listed already.
        bool built = false;
    };
    // The text of a key in the current interface language.
    using Translate = std::function<QString(const QString& key)>;

    explicit SettingsSearchIndex(std::vector<Group> groups);

    // The page's eight groups, in page order, each by the rows it shows in the mode (HTTP or
    // bridge).
    static std::vector<Group> pageGroups(bool httpMode);
    // The search keys of the account group: the two-factor row only in HTTP mode.
    static QStringList accountSearchKeys(bool httpMode);
    // The search keys of the modules group, in the page's order.
    static QStringList moduleSearchKeys();

    const std::vector<Group>& groups() const { return groups_; }
    const Group* group(const QString& id) const;

    // The texts now come from `translate` for `language`; a language seen before keeps its texts.
    void setLanguage(const QString& language, Translate translate);
    // Returns whether searching started or ended with this text.
    bool setQuery(const QString& query);
    const QString& query() const { return query_; }
    bool searching() const { return !query_.isEmpty(); }

    // True while nothing is searched, else whether one of the keys' texts holds the query.
    bool matches(const QStringList& keys) const;
    // A built group while nothing is searched or while its keys match.
    bool groupShown(const QString& id) const;

private:
    const QString& loweredText(const QString& key) const;

    std::vector<Group> groups_;
    QString language_;
    Translate translate_;
    // language → key → lower-cased text
    mutable QHash<QString, QHash<QString, QString>> texts_;
    QString query_;
    QString loweredQuery_;
};

} // namespace vellumora
