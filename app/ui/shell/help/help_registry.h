#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace vellumora {

class ThemeProvider;

// A two-colour fill: diagonal (top-left to bottom-right) or across (left to right).
struct HelpGradient
{
    QColor from;
    QColor to;
    bool horizontal = false;
};

// One help text. Topics listed on the help page explain a feature and may lead to its page; the
// others explain one setting and are opened from the help button beside it.
struct HelpTopic
{
    QString id;
    QString icon; // Material Icons name, or empty with `codePoint`
    int codePoint = 0;
    QString titleKey;
    QString descriptionKey;
    HelpGradient gradient;
    std::optional<QString> ctaLabelKey;
    std::optional<QString> ctaRoute;
    bool showInHelpScreen = false;

    // {id, icon, codePoint, titleKey, descriptionKey, from, to, horizontal, ctaLabelKey,
    // ctaRoute, showInHelpScreen} for views; absent call-to-action fields are empty texts.
    QVariantMap toMap() const;
};

// One tip of a contextual help sheet.
struct HelpTip
{
    QString icon;
    QColor color;
    QString titleKey;
    QString descriptionKey;

    QVariantMap toMap() const;
};

// The fixed list of help topics, some shown only while their module is on.
class HelpRegistry
{
public:
    using Gate = std::function<bool(const ThemeProvider&)>;
    struct GatedTopic
    {
        HelpTopic topic;
        Gate gate; // none: always shown
    };

    static const std::vector<GatedTopic>& all();
    // The help page's topics for these settings, in registry order.
    static std::vector<HelpTopic> getAllForUser(const ThemeProvider& settings);
    // Any topic by its exact id, whatever its gate and listing.
    static const HelpTopic* findById(const QString& id);

    // A page's help button: the set's name, the location whose page shows it, and the texts.
    struct PageHelpSet
    {
        QString name;
        QString route;
        QString titleKey;
        QString contentKey;
        std::vector<HelpTip> tips;
    };
    static const std::vector<PageHelpSet>& pageHelpSets();
    // {titleKey, contentKey, tips: [HelpTip maps]} of the set with that name; empty for others.
    static QVariantMap pageHelp(const QString& page);
};

} // namespace vellumora
