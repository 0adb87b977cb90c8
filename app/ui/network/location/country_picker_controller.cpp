/*
 * Lists countries for a picker as one model in two parts, matching favourites and then all
 * matches, and reports a single outcome. The constructor and setQuery both go through filter(),
 * which rebuilds rows_; the other methods read rows by position. choose() and dismiss() end in
 * finish(), which wakes result().
 */
#include "country_picker_controller.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

CountryPickerController::CountryPickerController(QString language, QString current, QObject* parent)
    : QAbstractListModel(parent), countries_(CountryList::all(language)),
      current_(current.trimmed().toUpper())
{
    // The outer loop keeps the order of the favourites list; a code with no country is skipped.
    // The pointers lead into countries_, so that list must stay unchanged while the picker lives.
    for (const QString& code : CountryList::favourites())
        for (const Country& country : countries_)
            if (country.code == code)
                favourites_.push_back(&country);
    filter();
}

int CountryPickerController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CountryPickerController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case CodeRole:
        return row.country->code;
    case NameRole:
        return row.country->name;
    case FlagRole:
        return row.country->flag;
    case FavouriteRole:
        return row.favourite;
    case FirstOfAllRole:
        // With two matching favourites this is row 2; with none it is row 0. If nothing matches
        // there is no row to carry it.
        return !row.favourite &&
               (index.row() == 0 || rows_[std::size_t(index.row() - 1)].favourite);
    case CurrentRole:
        return row.country->code == current_;
    default:
        return {};
    }
}

QHash<int, QByteArray> CountryPickerController::roleNames() const
{
    return {{CodeRole, "code"},
            {NameRole, "name"},
            {FlagRole, "flag"},
            {FavouriteRole, "favourite"},
            {FirstOfAllRole, "firstOfAll"},
            {CurrentRole, "current"}};
}

void CountryPickerController::setQuery(const QString& text)
{
    if (text == query_)
        return;
    query_ = text;
    // Runs before the signal, because empty reads rows_ when the view asks again.
    filter();
    emit queryChanged();
}

void CountryPickerController::filter()
{
    const QString wanted = CountryList::searchForm(query_.trimmed());
    beginResetModel();
    rows_.clear();
    rows_.reserve(countries_.size() + favourites_.size());
    // A favourite that matches is added here and again below, so it appears twice, told apart by
    // its favourite flag.
    for (const Country* country : favourites_)
        if (CountryList::matches(*country, wanted))
            rows_.push_back({country, true});
    for (const Country& country : countries_)
        if (CountryList::matches(country, wanted))
            rows_.push_back({&country, false});
    endResetModel();
}

QStringList CountryPickerController::shownCodes() const
{
    QStringList codes;
    for (const Row& row : rows_)
        codes << row.country->code;
    return codes;
}

void CountryPickerController::choose(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return;
    finish(rows_[std::size_t(row)].country->code);
}

void CountryPickerController::dismiss()
{
    finish(std::nullopt);
}

void CountryPickerController::finish(std::optional<QString> code)
{
    if (finished_)
        return;
    // Later taps or a dismissal change nothing. The choice is stored before the signal, as
    // result() reads it on waking.
    finished_ = true;
    chosen_ = std::move(code);
    emit finished();
}

QCoro::Task<std::optional<QString>> CountryPickerController::result()
{
    QPointer self(this);
    // A choice made before result() is called is returned at once, since its signal has already
    // passed.
    if (!finished_)
        co_await qCoro(this, &CountryPickerController::finished);
    if (!self)
        co_return std::nullopt;
    std::optional<QString> code = chosen_;
    co_return code;
}

} // namespace vellumora
