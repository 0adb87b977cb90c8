/*
 * Builds the badge's values from the settings' language and inventory option.
 */
#include "ui/catalogue/list/status_badge_info.h"

#include "providers/theme_provider.h"
#include "rules/book_status.h"
#include "services/translation_service.h"

#include <QColor>

namespace vellumora {

QVariantMap statusBadgeInfo(const ThemeProvider& settings, const QString& value)
{
    const auto status =
        getStatusFromValue(settings.locale(), value, settings.inventoryStatusesEnabled());
    // The label is looked up by key even for an unknown status: "read" asks for
    // reading_status_read. The colour is then an invalid QColor and known is false.
    return {{"label", TranslationService::translate(settings.locale(),
                                                    QStringLiteral("reading_status_%1").arg(value))
                          .toUpper()},
            {"color", status ? status->color : QColor()},
            {"known", status.has_value()}};
}

} // namespace vellumora
