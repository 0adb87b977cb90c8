/*
 * Drives the avatar editor from one configuration. sectionsFor turns it into the rows to show;
 * choose and chooseColor accept a tap only for a row on display, build a changed copy and pass it
 * to updateConfig, which stores it, rebuilds the rows, restarts the preview timer and reports to
 * the host. The preview address lags behind the configuration until publishPreview runs, while the
 * mascot properties follow at once. The theme provider and the timer scheduler are held by
 * reference and must outlive the controller.
 */
#include "ui/gamification/avatar/avatar_customizer_controller.h"

#include "providers/theme_provider.h"
#include "ui/gamification/avatar/avatar_options.h"

#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace vellumora {
namespace {

QVariantList chipsOf(const QList<AvatarOption>& options)
{
    QVariantList out;
    out.reserve(options.size());
    for (const AvatarOption& o : options)
        out.append(QVariantMap{{QStringLiteral("id"), o.id}, {QStringLiteral("label"), o.label}});
    return out;
}

QVariantList swatchesOf(const QStringList& ids)
{
    QVariantList out;
    out.reserve(ids.size());
    for (const QString& id : ids)
        out.append(QVariantMap{{QStringLiteral("id"), id},
                               {QStringLiteral("color"), AvatarOptions::colorOf(id)}});
    return out;
}

bool isPeopleStyle(const QString& style)
{
    // "nonBinary" is not in the style list, but a configuration that has it still gets the people
    // sections.
    static const QStringList people{"man",         "woman",       "boy",      "girl",
                                    "grandfather", "grandmother", "nonBinary"};
    return people.contains(style);
}

// The field's value, or the id a section shows for it while it is empty.
QString shown(const std::optional<QString>& value, const char* whenEmpty)
{
    // Only a missing value is replaced, for display; the configuration itself is not filled in.
    return value ? *value : QString::fromLatin1(whenEmpty);
}

} // namespace

std::vector<AvatarSection> AvatarCustomizerController::sectionsFor(const AvatarConfig& c,
                                                                   const QString& language)
{
    std::vector<AvatarSection> out;
    // The third string is the configuration field that a tap sets. People and robots share fields,
    // so the first string tells "people.mouth" from "robot.mouth".
    out.push_back({"style", "avatar_style", "style", false,
                   chipsOf(AvatarOptions::getAvatarStyles(language)), c.style()});
    const QString& style = c.style();
    if (isPeopleStyle(style)) {
        // Only "woman" and "girl" go without; "grandmother" and "nonBinary" get the section too.
        const bool facialHair = style != QLatin1String("woman") && style != QLatin1String("girl");
        out.push_back({"people.mouth", "avatar_expression", "mouth", false,
                       chipsOf(AvatarOptions::getMouthOptions(language)),
                       shown(c.mouth(), "smile")});
        out.push_back({"people.eyebrows", "avatar_eyebrows", "eyebrows", false,
                       chipsOf(AvatarOptions::getEyebrowStyles(language)),
                       shown(c.eyebrows(), "default")});
        out.push_back({"people.hairStyle", "avatar_hair_style", "hairStyle", false,
                       chipsOf(AvatarOptions::getHairStyles(language)),
                       shown(c.hairStyle(), "shortFlat")});
        if (facialHair) {
            out.push_back({"people.facialHair", "avatar_facial_hair", "facialHair", false,
                           chipsOf(AvatarOptions::getFacialHairStyles(language)),
                           shown(c.facialHair(), "none")});
            // The colour row appears only once there is hair to colour. An unset field counts as
            // "none", just as the row above shows it.
            if (c.facialHair() && *c.facialHair() != QLatin1String("none"))
                out.push_back({"people.facialHairColor", "avatar_facial_hair_color",
                               "facialHairColor", true, swatchesOf(AvatarOptions::getHairColors()),
                               shown(c.facialHairColor(), "000000")});
        }
        out.push_back({"people.skinColor", "avatar_skin_color", "skinColor", true,
                       swatchesOf(AvatarOptions::getSkinColors()), shown(c.skinColor(), "ffdbb4")});
        out.push_back({"people.hairColor", "avatar_hair_color", "hairColor", true,
                       swatchesOf(AvatarOptions::getHairColors()), shown(c.hairColor(), "000000")});
        out.push_back({"people.accessories", "avatar_accessories", "accessories", false,
                       chipsOf(AvatarOptions::getAccessoriesOptions(language)),
                       shown(c.accessories(), "none")});
        out.push_back({"people.clothing", "avatar_clothing", "clothing", false,
                       chipsOf(AvatarOptions::getClothingOptions(language)),
                       shown(c.clothing(), "hoodie")});
    } else if (style == QLatin1String("bottts")) {
        // "grey" names no swatch: an empty base colour selects none.
        out.push_back({"robot.skinColor", "avatar_skin_color", "skinColor", true,
                       swatchesOf(AvatarOptions::getRobotColors()), shown(c.skinColor(), "grey")});
        // Robots keep their antenna or other top piece in the hairStyle field.
        out.push_back({"robot.hairStyle", "avatar_hair_style", "hairStyle", false,
                       chipsOf(AvatarOptions::getRobotAccessory(language)),
                       shown(c.hairStyle(), "antenna")});
        out.push_back({"robot.eyes", "avatar_eyes", "eyes", false,
                       chipsOf(AvatarOptions::getRobotEyes(language)), shown(c.eyes(), "eva")});
        out.push_back({"robot.mouth", "avatar_expression", "mouth", false,
                       chipsOf(AvatarOptions::getRobotMouths(language)),
                       shown(c.mouth(), "smile01")});
    }
    return out;
}

namespace {

// The configuration with one field set; none for a field the editor does not change.
std::optional<AvatarConfig> withField(const AvatarConfig& c, const QString& field,
                                      const QString& id)
{
    // The names in the table must match the fields used in sectionsFor: a section whose field is
    // missing here would show, but choosing in it would change nothing. "style" is absent because
    // choose handles it with presets.
    AvatarConfig::Changes changes;
    // clang-format off
    const std::pair<const char*, std::optional<QString> AvatarConfig::Changes::*> fields[] = {
        {"hairStyle", &AvatarConfig::Changes::hairStyle},
        {"facialHair", &AvatarConfig::Changes::facialHair},
        {"facialHairColor", &AvatarConfig::Changes::facialHairColor},
        {"skinColor", &AvatarConfig::Changes::skinColor},
        {"hairColor", &AvatarConfig::Changes::hairColor},
        {"accessories", &AvatarConfig::Changes::accessories},
        {"clothing", &AvatarConfig::Changes::clothing},
        {"mouth", &AvatarConfig::Changes::mouth},
        {"eyes", &AvatarConfig::Changes::eyes},
        {"eyebrows", &AvatarConfig::Changes::eyebrows},
    };
    // clang-format on
    for (const auto& [name, member] : fields) {
        if (field == QLatin1String(name)) {
            changes.*member = id;
            return c.copyWith(changes);
        }
    }
    return std::nullopt;
}

} // namespace

AvatarCustomizerController::AvatarCustomizerController(const ThemeProvider& settings,
                                                       AvatarConfig start, OnChange onChange,
                                                       TimerScheduler& timers, QObject* parent)
    : QObject(parent), settings_(settings), config_(std::move(start)),
      onChange_(std::move(onChange)), timers_(timers), sections_(new AvatarSectionsModel(this))
{
    rebuildSections();
    // Set directly, with no settle delay, so that the first picture has its address from the
    // start.
    previewUrl_ = currentPreviewUrl();
    // The chips' labels follow the interface language.
    connect(&settings_, &ThemeProvider::changed, this,
            &AvatarCustomizerController::rebuildSections);
}

AvatarCustomizerController::~AvatarCustomizerController()
{
    // A pending timer would otherwise stay with the scheduler after the editor is gone.
    if (settle_)
        timers_.cancel(*settle_);
}

bool AvatarCustomizerController::choose(const QString& field, const QString& id)
{
    const std::vector<AvatarSection>& list = sections_->sections();
    const auto section = std::find_if(list.begin(), list.end(), [&field](const AvatarSection& s) {
        return !s.swatches && s.field == field;
    });
    // The comparison is with the shown id, placeholders included: with no mouth set, "smile"
    // appears selected, and tapping it returns false and leaves the field unset.
    if (section == list.end() || section->selectedId == id)
        return false;
    if (field == QLatin1String("style")) {
        // A preset replaces the whole configuration except the seed, so earlier choices of hair or
        // clothing do not survive it. "initials" has no preset; there only the style changes.
        std::optional<AvatarConfig> next = AvatarOptions::preset(id, config_.seed());
        if (!next)
            next = config_.copyWith({.style = id});
        updateConfig(std::move(*next));
        return true;
    }
    std::optional<AvatarConfig> next = withField(config_, field, id);
    if (!next)
        return false;
    updateConfig(std::move(*next));
    return true;
}

void AvatarCustomizerController::chooseColor(const QString& field, const QString& id)
{
    const std::vector<AvatarSection>& list = sections_->sections();
    // The facialHairColor row exists only while there is facial hair, so a colour for a shaven
    // face is dropped here.
    const bool offered = std::any_of(list.begin(), list.end(), [&field](const AvatarSection& s) {
        return s.swatches && s.field == field;
    });
    if (!offered)
        return;
    if (std::optional<AvatarConfig> next = withField(config_, field, id))
        updateConfig(std::move(*next));
}

void AvatarCustomizerController::updateConfig(AvatarConfig next)
{
    config_ = std::move(next);
    rebuildSections();
    // The mascot flag and background read config_ directly and change now; previewUrl still
    // returns the old address.
    emit previewChanged();
    // Each choice restarts the wait: taps at 0, 100 and 200 ms publish once, at about 450 ms.
    if (settle_)
        timers_.cancel(*settle_);
    QPointer<AvatarCustomizerController> self(this);
    settle_ = timers_.start(kPreviewSettle, [self] {
        if (self)
            self->publishPreview();
    });
    // Comes last, so that the host is called with the sections and the timer already in place.
    if (onChange_)
        onChange_(config_);
}

void AvatarCustomizerController::rebuildSections()
{
    // The language is read anew on each call, which lets one method serve both a changed
    // configuration and a changed language.
    sections_->update(sectionsFor(config_, settings_.locale().languageCode));
}

QString AvatarCustomizerController::currentPreviewUrl() const
{
    if (config_.isZorbel())
        return {};
    const QString address = config_.toUrl(kPreviewSize);
    const QUrl url(address);
    // Only an http or https address with a host is handed out; otherwise the preview address is
    // empty, as for the mascot.
    const bool web =
        url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return web && !url.host().isEmpty() ? address : QString();
}

void AvatarCustomizerController::publishPreview()
{
    // Cleared first: the timer has fired, and the next choice must not cancel its old id.
    settle_.reset();
    const QString next = currentPreviewUrl();
    // A change undone within the settle time ends at the old address and signals nothing.
    if (next == previewUrl_)
        return;
    previewUrl_ = next;
    emit previewChanged();
}

} // namespace vellumora
