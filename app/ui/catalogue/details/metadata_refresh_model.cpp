/*
 * Compares a stored book with a fetched JSON object field by field and keeps a tick for each field
 * that has found text. The constructor settles which fields take part and their first ticks; later
 * only setSelected() alters a tick, and changed() makes the bound properties read again.
 * currentValue() and fetchedValue() work out the two sides anew at each call, and result() gathers
 * the ticked fields.
 */
#include "ui/catalogue/details/metadata_refresh_model.h"

#include "utils/covers/cover_url_resolver.h"

namespace vellumora {

namespace {

// A missing text and one that is not wholly a number both give none: "1998" reads as 1998, "1998a"
// as none.
std::optional<qint64> wholeNumber(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 n = text->toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

} // namespace

const QStringList& MetadataRefreshModel::fieldOrder()
{
    // Sets the order of the rows. A new key also needs a branch in currentValue(), or its stored
    // side reads as missing, and a label in rows(), or the key itself is passed to tr().
    static const QStringList order = {"title",     "author",           "summary",
                                      "publisher", "publication_year", "cover_url"};
    return order;
}

// Anything but a JSON object is replaced by an empty one, so the lookups by key stay valid and the
// dialog simply has no rows.
MetadataRefreshModel::MetadataRefreshModel(const Book& book, const nlohmann::ordered_json& fetched,
                                           Translate translate, QObject* parent)
    : QObject(parent), book_(book),
      fetched_(fetched.is_object() ? fetched : nlohmann::ordered_json::object()),
      translate_(std::move(translate))
{
    for (const QString& key : fieldOrder()) {
        const auto found = fetchedValue(key);
        // A field with nothing found gets no row and can never be ticked.
        if (!found || found->isEmpty())
            continue;
        const auto current = currentValue(key);
        // Ticked at first only when the stored side is missing or empty and the two differ. A
        // stored empty summary against a found "A tale" is ticked; against a found text of blanks
        // it is not, since trimming makes them equal.
        selected_.append(
            {key, !valuesEqual(key, current, found) && (!current || current->isEmpty())});
    }
}

std::optional<QString> MetadataRefreshModel::currentValue(const QString& key) const
{
    if (!book_)
        return std::nullopt;
    const Book& b = *book_;
    if (key == QLatin1String("title"))
        return b.title();
    if (key == QLatin1String("author"))
        return b.author();
    if (key == QLatin1String("summary"))
        return b.summary();
    if (key == QLatin1String("publisher"))
        return b.publisher();
    if (key == QLatin1String("publication_year"))
        return b.publicationYear() ? std::optional(QString::number(*b.publicationYear()))
                                   : std::nullopt;
    if (key == QLatin1String("cover_url")) {
        // A book without a persisted cover reads as having none, so a found cover starts ticked.
        if (!b.hasPersistedCover())
            return std::nullopt;
        return CoverUrlResolver::resolveForLocal(b.storedCoverUrl(), b.isbn());
    }
    return std::nullopt;
}

std::optional<QString> MetadataRefreshModel::fetchedValue(const QString& key) const
{
    const auto it = fetched_.find(key.toStdString());
    // Only JSON strings count as found; a null or a number is treated as missing.
    if (it == fetched_.end() || !it->is_string())
        return std::nullopt;
    QString text = QString::fromStdString(it->get<std::string>());
    // Cuts a full date to its year: "1998-05-01" becomes "1998". The cut does not check for
    // digits, so "May 1998" becomes "May ", which wholeNumber() rejects later.
    if (key == QLatin1String("publication_year") && text.size() >= 4)
        text = text.left(4);
    return text;
}

bool MetadataRefreshModel::valuesEqual(const QString& key, const std::optional<QString>& current,
                                       const std::optional<QString>& fetched)
{
    // A missing stored value equals nothing, not even a missing found one.
    if (!current)
        return false;
    // Compared as numbers, so "0850" and "850" agree. Two texts that are not numbers also agree,
    // as both read as none.
    if (key == QLatin1String("publication_year"))
        return wholeNumber(current) == wholeNumber(fetched);
    // Case and outer blanks are ignored: "The Sea " and "the sea" are identical.
    return current->trimmed().toLower() == fetched.value_or(QString()).trimmed().toLower();
}

QString MetadataRefreshModel::shorten(const QString& text)
{
    // A text of 80 characters stays whole; one of 81 is cut to 80 and gains three dots.
    return text.size() > kShortLength ? text.left(kShortLength) + QStringLiteral("...") : text;
}

QVariantList MetadataRefreshModel::rows() const
{
    static const QHash<QString, QString> kLabels = {
        {"title", "refresh_field_title"},           {"author", "refresh_field_author"},
        {"summary", "refresh_field_summary"},       {"publisher", "refresh_field_publisher"},
        {"publication_year", "refresh_field_year"}, {"cover_url", "refresh_field_cover"}};
    QVariantList list;
    for (const auto& [key, selected] : selected_) {
        const auto current = currentValue(key);
        const auto found = fetchedValue(key);
        const bool same = valuesEqual(key, current, found);
        // Equality is tested first, so an unchanged cover is "identical" rather than "cover".
        const QString kind = same                                ? QStringLiteral("identical")
                             : key == QLatin1String("cover_url") ? QStringLiteral("cover")
                                                                 : QStringLiteral("compare");
        const QString currentText = current.value_or(QString());
        // Only the short form carries the placeholder for an empty value; "current" itself stays
        // empty.
        list.append(
            QVariantMap{{"key", key},
                        {"label", tr(kLabels.value(key, key))},
                        {"kind", kind},
                        {"current", currentText},
                        {"found", found.value_or(QString())},
                        {"currentShort", currentText.isEmpty() ? "(" + tr("refresh_empty") + ")"
                                                               : shorten(currentText)},
                        {"foundShort", shorten(found.value_or(QString()))},
                        {"selected", selected}});
    }
    return list;
}

void MetadataRefreshModel::setSelected(const QString& key, bool selected)
{
    for (auto& entry : selected_) {
        // An unknown key or an unchanged tick emits nothing, which spares the view a needless
        // rebuild of the rows. The keys are distinct, so one call emits at most once.
        if (entry.first == key && entry.second != selected) {
            entry.second = selected;
            emit changed();
        }
    }
}

int MetadataRefreshModel::selectedCount() const
{
    return int(std::count_if(selected_.cbegin(), selected_.cend(),
                             [](const auto& e) { return e.second; }));
}

QString MetadataRefreshModel::applyText() const
{
    const int n = selectedCount();
    // Two ticks give the translated label followed by "(2)"; without ticks the label stands alone.
    return n > 0 ? QStringLiteral("%1 (%2)").arg(tr("refresh_apply")).arg(n) : tr("refresh_apply");
}

QVariantMap MetadataRefreshModel::result() const
{
    QVariantMap out;
    // A ticked field is included even when its two sides are identical.
    for (const auto& [key, selected] : selected_) {
        if (!selected)
            continue;
        const auto found = fetchedValue(key);
        // Past this check the key is known to exist and to hold a string, which the direct read of
        // fetched_ below relies on.
        if (!found)
            continue;
        if (key == QLatin1String("publication_year")) {
            const auto year = wholeNumber(found);
            // An unreadable year stays in the result as null, so a ticked field is not silently
            // dropped.
            out.insert(key, year ? QVariant(*year) : QVariant::fromValue(nullptr));
        } else {
            // As found, untrimmed (the year alone is cut to its first four characters).
            out.insert(key, QString::fromStdString(fetched_[key.toStdString()].get<std::string>()));
        }
    }
    return out;
}

} // namespace vellumora
