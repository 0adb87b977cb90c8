/*
 * Prepares the editions of one work as pages and ends with one of them or none. The constructor
 * sorts the editions once and builds the page maps in that order, so an index into the pages is
 * also an index into the editions. select and dismiss both end in finish, which stores the result
 * before it emits closed.
 */
#include "ui/catalogue/search/edition_picker_model.h"

#include "ui/catalogue/forms/edit_book_values.h"
#include "ui/catalogue/search/edition_style.h"

#include <QColor>

#include <algorithm>

namespace vellumora {

using EditBookValues::jsonText;
using edition_style::has;

EditionPickerModel::EditionPickerModel(QList<nlohmann::ordered_json> editions, QString title,
                                       std::optional<QString> author, QString editionsWord,
                                       QObject* parent)
    : QObject(parent), editions_(edition_style::sortedEditions(std::move(editions))),
      title_(std::move(title)), author_(author ? author->toUpper() : QString()),
      editionsWord_(std::move(editionsWord))
{
    for (const nlohmann::ordered_json& edition : editions_) {
        // Reads the member title_, as the title parameter has been moved from by now.
        QVariantMap page = edition_style::tileOf(edition, title_);
        // A missing year and a JSON null both count as no year.
        const bool hasYear = edition.is_object() && edition.contains("publication_year") &&
                             !edition.at("publication_year").is_null();
        page.insert(QStringLiteral("publisher"),
                    has(edition, "publisher") ? jsonText(edition, "publisher") : QString());
        page.insert(QStringLiteral("hasYear"), hasYear);
        page.insert(QStringLiteral("year"), jsonText(edition, "publication_year"));
        page.insert(QStringLiteral("language"),
                    edition_style::shortLanguageLabel(jsonText(edition, "language")));
        page.insert(QStringLiteral("isbn"), jsonText(edition, "isbn"));
        shown_.append(page);
    }
}

QColor EditionPickerModel::tileColor() const
{
    return edition_style::coverColor(title_);
}

QString EditionPickerModel::tileLetter() const
{
    return edition_style::coverLetter(title_);
}

void EditionPickerModel::setCurrentIndex(int index)
{
    // With no editions count() - 1 is -1, and std::clamp needs an upper bound not below the lower
    // one. With 3 editions an index of 7 becomes 2.
    index = std::clamp(index, 0, std::max(0, count() - 1));
    if (index == currentIndex_)
        return;
    currentIndex_ = index;
    emit currentIndexChanged();
}

QString EditionPickerModel::counterText() const
{
    if (!showDots())
        return {};
    return QStringLiteral("%1 / %2 %3").arg(currentIndex_ + 1).arg(count()).arg(editionsWord_);
}

void EditionPickerModel::select()
{
    // With no editions currentIndex_ is 0 and names nothing, so selecting ends like a dismissal.
    if (editions_.isEmpty())
        return finish(std::nullopt);
    finish(editions_.at(currentIndex_));
}

void EditionPickerModel::dismiss()
{
    finish(std::nullopt);
}

void EditionPickerModel::finish(std::optional<nlohmann::ordered_json> result)
{
    // The first ending stands: a dismiss after a select neither replaces the result nor emits
    // closed again.
    if (closed_)
        return;
    closed_ = true;
    result_ = std::move(result);
    emit closed();
}

} // namespace vellumora
