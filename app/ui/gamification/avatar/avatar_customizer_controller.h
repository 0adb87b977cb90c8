#pragma once

#include "models/gamification/avatar_config.h"
#include "platform/timer_scheduler.h"
#include "ui/gamification/avatar/avatar_sections_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

class ThemeProvider;

// The avatar editor: starts from a configuration, replaces it by a changed copy on every choice
// and reports that copy at once; it stores nothing. The sections follow the style's family
// (people, robot, or the style list alone). The preview address follows the configuration once
// the choices pause, so a burst of taps downloads only the last picture.
class AvatarCustomizerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the avatar editor's host")
    Q_PROPERTY(vellumora::AvatarSectionsModel* sections READ sections CONSTANT)
    Q_PROPERTY(bool previewIsMascot READ previewIsMascot NOTIFY previewChanged)
    Q_PROPERTY(QColor mascotBackground READ mascotBackground NOTIFY previewChanged)
    // The picture of the image service; empty for the mascot or an address that is refused.
    Q_PROPERTY(QString previewUrl READ previewUrl NOTIFY previewChanged)

public:
    using OnChange = std::function<void(const AvatarConfig&)>;
    static constexpr int kPreviewSize = 200;
    static constexpr std::chrono::milliseconds kPreviewSettle{250};

    AvatarCustomizerController(const ThemeProvider& settings, AvatarConfig start, OnChange onChange,
                               TimerScheduler& timers = TimerScheduler::system(),
                               QObject* parent = nullptr);
    ~AvatarCustomizerController() override;

    const AvatarConfig& config() const { return config_; }
    AvatarSectionsModel* sections() const { return sections_; }
    bool previewIsMascot() const { return config_.isZorbel(); }
    QColor mascotBackground() const { return config_.mascotBackground(); }
    QString previewUrl() const { return previewUrl_; }

    // A chip of the section that sets `field` ("style" for the style list). A tap on the chip
    // shown as selected does nothing; true when a configuration was reported.
    Q_INVOKABLE bool choose(const QString& field, const QString& id);
    // A swatch: always reported, the selected one included.
    Q_INVOKABLE void chooseColor(const QString& field, const QString& id);

    // The style section, then the sections of the style's family, with their labels in
    // `language` (a language code).
    static std::vector<AvatarSection> sectionsFor(const AvatarConfig& config,
                                                  const QString& language);

signals:
    void previewChanged();

private:
    void updateConfig(AvatarConfig next);
    void rebuildSections();
    QString currentPreviewUrl() const;
    void publishPreview();

    const ThemeProvider& settings_;
    AvatarConfig config_;
    OnChange onChange_;
    TimerScheduler& timers_;
    AvatarSectionsModel* sections_;
    QString previewUrl_;
    std::optional<TimerScheduler::Id> settle_;
};

} // namespace vellumora
