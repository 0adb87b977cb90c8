// The toolbar's texts and menus of BookListController.
#include "ui/catalogue/list/book_list_controller.h"

#include "providers/sort_preference_provider.h"
#include "providers/theme_provider.h"
#include "rules/book_status.h"
#include "services/translation_service.h"
#include "ui/catalogue/list/status_badge_info.h"
#include "utils/locale/label_text.h"

#include <QColor>
#include <QVariantMap>

namespace vellumora {

namespace {

// The status filters the button can name; another value keeps "All" (still highlighted).
const char* statusLabelKey(const QString& status)
{
    // The values match those of statusMenu; a status added there but not here would filter the
    // list while the button still reads as "filter_all".
    static const std::pair<const char*, const char*> labels[] = {
        {"reading", "reading_status_reading"},     {"to_read", "reading_status_to_read"},
        {"wanting", "reading_status_wanting"},     {"read", "reading_status_read"},
        {"uncategorized", "status_uncategorized"}, {"borrowed", "reading_status_borrowed"},
        {"lent", "reading_status_lent"},
    };
    for (const auto& [value, key] : labels) {
        if (status == QLatin1String(value))
            return key;
    }
    return "filter_all";
}

} // namespace

QString BookListController::countLabel() const
{
    return TranslationService::plural(s_.settings.locale(), QStringLiteral("displayed_books_count"),
                                      model_.count());
}

QString BookListController::statusLabel() const
{
    // No status filter and an unlisted status both end in the same text, "filter_all".
    return text(filter_.status ? statusLabelKey(*filter_.status) : "filter_all");
}

QString BookListController::sortFieldLabel() const
{
    // Any field other than author reads as title, the same two-way split that sortMenu uses.
    return text(s_.sort.sortBy() == SortBy::author ? "sort_field_author" : "sort_field_title");
}

bool BookListController::sortAscending() const
{
    return s_.sort.sortDir() == SortDir::asc;
}

QString BookListController::sortTooltip() const
{
    // The value part is built first and then joined to its label: sorting by author upwards gives
    // the field text, " - " and the ascending text.
    return LabelText::join(
        text(LabelText::kKey), text("sort_by_label"),
        sortFieldLabel() + QStringLiteral(" - ") +
            text(sortAscending() ? "sort_direction_ascending" : "sort_direction_descending"));
}

QString BookListController::sortAccessibleName() const
{
    // Same parts as the tooltip, but with a comma in place of the dash between field and
    // direction.
    return LabelText::join(
        text(LabelText::kKey), text("sort_by_label"),
        sortFieldLabel() + QStringLiteral(", ") +
            text(sortAscending() ? "sort_direction_ascending" : "sort_direction_descending"));
}

QVariantList BookListController::sortMenu() const
{
    // These two flags make the four checks below exclude each other, so exactly one order is
    // ticked. With title descending both are false, and only "titleDesc" matches.
    const bool byAuthor = s_.sort.sortBy() == SortBy::author;
    const bool asc = sortAscending();
    auto item = [](const char* action, QString label, const char* icon, bool checked) {
        return QVariantMap{{"action", QString::fromLatin1(action)},
                           {"label", label},
                           {"icon", QString::fromLatin1(icon)},
                           {"checked", checked}};
    };
    const QString author = text("sort_field_author");
    const QString title = text("sort_field_title");
    QVariantList menu = {
        item("authorAsc", author + " (A-Z)", "arrow_downward", byAuthor && asc),
        item("authorDesc", author + " (Z-A)", "arrow_upward", byAuthor && !asc),
        item("titleAsc", title + " (A-Z)", "arrow_downward", !byAuthor && asc),
        item("titleDesc", title + " (Z-A)", "arrow_upward", !byAuthor && !asc),
    };
    // Manual order is offered only while a shelf is selected. It is a command rather than a sort
    // state, so it is never checked.
    if (filter_.tag)
        menu << item("manualReorder", text("reorder_manual"), "drag_handle", false);
    return menu;
}

QVariantList BookListController::statusMenu() const
{
    struct Entry
    {
        const char* value;
        const char* labelKey;
        const char* icon;
        // Laid out as 0xAARRGGBB: 0xFF2196F3 is alpha FF, red 21, green 96, blue F3.
        // QColor::fromRgba below keeps the alpha, which the plain QColor constructor would ignore.
        QRgb color;
        bool alwaysColoured;
    };
    // The order of this table is the order of the menu's rows, after the header and the row that
    // clears the filter.
    static const Entry entries[] = {
        {"reading", "reading_status_reading", "auto_stories", 0xFF2196F3, false},
        {"to_read", "reading_status_to_read", "bookmark_border", 0xFFFF9800, false},
        {"read", "reading_status_read", "check_circle_outline", 0xFF4CAF50, false},
        {"uncategorized", "status_uncategorized", "inventory_2", 0xFF607D8B, true},
        {"wanting", "reading_status_wanting", "favorite_border", 0xFFF44336, true},
        {"borrowed", "reading_status_borrowed", "swap_horiz", 0xFF9C27B0, false},
        {"lent", "reading_status_lent", "outbound", 0xFFFF9800, false},
    };
    QVariantList menu;
    menu << QVariantMap{
        {"value", QStringLiteral("header")}, {"label", text("status").toUpper()}, {"header", true}};
    // Selected exactly when no status is set. Its value "clear" is not in the table above, so it
    // cannot be confused with a real status.
    menu << QVariantMap{{"value", QStringLiteral("clear")},
                        {"label", text("filter_all_books")},
                        {"icon", QStringLiteral("library_books")},
                        {"selected", !filter_.status.has_value()},
                        {"primary", true}};
    for (const Entry& e : entries) {
        const QString value = QString::fromLatin1(e.value);
        // Hiding the row does not touch the filter: if "borrowed" is already chosen when borrowing
        // is switched off, the button still names it while no row of the menu is selected.
        if (value == QLatin1String("borrowed") && !s_.settings.canBorrowBooks())
            continue;
        if (value == QLatin1String("lent") && !s_.settings.canLendBooks())
            continue;
        // An empty optional never equals a string, so with no filter every row here is unselected
        // and only the clearing row is marked. An unlisted status leaves both the clearing row and
        // these rows unmarked.
        menu << QVariantMap{{"value", value},
                            {"label", text(e.labelKey)},
                            {"icon", QString::fromLatin1(e.icon)},
                            {"color", QColor::fromRgba(e.color)},
                            {"alwaysColoured", e.alwaysColoured},
                            {"selected", filter_.status == value}};
    }
    return menu;
}

QVariantMap BookListController::statusBadge(const QString& value) const
{
    return statusBadgeInfo(s_.settings, value);
}

} // namespace vellumora
