/*
 * Keeps the two fixed status tables and derives from them what the interface shows. The tables
 * carry translation keys; getStatusOptions copies the active one and translates the copy, and both
 * the lookup by value and the picker build on that list.
 */
#include "rules/book_status.h"

#include "services/translation_service.h"

namespace vellumora {

namespace {

// Material swatch primaries (shade 500).
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kDeepOrange(0xFF, 0x57, 0x22);
const QColor kIndigo(0x3F, 0x51, 0xB5);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kBlueGrey(0x60, 0x7D, 0x8B);

} // namespace

const QList<BookStatus>& inventoryStatuses()
{
    static const QList<BookStatus> table = {
        {"available", "status_available", "check_circle_outline", kGreen},
        {"checked_out", "status_checked_out", "exit_to_app", kBlue},
        {"reference_only", "status_reference", "lock_outline", kAmber},
        {"missing", "status_missing", "error_outline", kRed},
        {"damaged", "status_damaged", "build_outlined", kDeepOrange},
        {"on_order", "status_on_order", "shopping_cart_outlined", kIndigo},
    };
    return table;
}

const QList<BookStatus>& readingStatuses()
{
    // The last row has the empty value and stands for a book without a status, so the lookup finds
    // it as well.
    static const QList<BookStatus> table = {
        {"to_read", "to_read_status", "bookmark_border", kOrange},
        {"reading", "currently_reading", "auto_stories", kBlue},
        {"read", "read_status", "check_circle", kGreen},
        {"wanting", "wishlist_status", "favorite_border", kRed},
        {"", "no_reading_status", "remove_circle_outline", kBlueGrey},
    };
    return table;
}

QList<BookStatus> getStatusOptions(const AppLocale& locale, bool inventoryEnabled)
{
    // This has to be a copy: the loop replaces the labels, and in the shared table that would
    // destroy the translation keys needed for the next locale.
    QList<BookStatus> options = inventoryEnabled ? inventoryStatuses() : readingStatuses();
    for (auto& status : options)
        status.label = TranslationService::translate(locale, status.label);
    return options;
}

std::optional<BookStatus> getStatusFromValue(const AppLocale& locale, const QString& value,
                                             bool inventoryEnabled)
{
    // The temporary list lives until the loop ends, and the match is returned as a copy. Values
    // are compared exactly, case included.
    for (const auto& status : getStatusOptions(locale, inventoryEnabled))
        if (status.value == value)
            return status;
    return std::nullopt;
}

ReadingStatusPickerModel::ReadingStatusPickerModel(const AppLocale& locale,
                                                   const std::optional<QString>& current,
                                                   bool inventoryEnabled)
    : title_(TranslationService::translate(locale, QStringLiteral("reading_status_picker_title")))
{
    // No status becomes the empty text, which marks the last reading entry. The inventory table
    // has no empty value, so there nothing is marked.
    const QString selected = current.value_or(QString());
    for (auto& status : getStatusOptions(locale, inventoryEnabled)) {
        // Compared before the status is moved into the entry, as its value may not be read
        // afterwards.
        const bool isCurrent = status.value == selected;
        entries_.append({std::move(status), isCurrent});
    }
}

} // namespace vellumora
