/*
 * Keeps the book list's sort field and direction in memory and mirrors them as text in the
 * preference store. load() fills both from the store, and each setter changes one and writes it
 * back. The name functions supply the texts written, which are the ones load() compares with.
 */
#include "providers/sort_preference_provider.h"

#include "services/preference_store.h"

namespace vellumora {

namespace {

QString readText(PreferenceStore& prefs, const char* key)
{
    // A value of another type counts as unknown, like an unknown text.
    try {
        return prefs.getString(QString::fromLatin1(key)).value_or(QString());
    } catch (const PreferenceTypeError&) {
        return {};
    }
}

} // namespace

SortPreferenceProvider::SortPreferenceProvider(PreferenceStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs)
{
}

QString SortPreferenceProvider::sortByName() const
{
    return sortBy_ == SortBy::title ? QStringLiteral("title") : QStringLiteral("author");
}

QString SortPreferenceProvider::sortDirName() const
{
    return sortDir_ == SortDir::desc ? QStringLiteral("desc") : QStringLiteral("asc");
}

QCoro::Task<void> SortPreferenceProvider::load()
{
    // Only the exact text "title" selects that field; "Title", for instance, falls back to author.
    sortBy_ =
        readText(prefs_, kSortByKey) == QLatin1String("title") ? SortBy::title : SortBy::author;
    sortDir_ =
        readText(prefs_, kSortDirKey) == QLatin1String("desc") ? SortDir::desc : SortDir::asc;
    emit changed();
    co_return;
}

QCoro::Task<void> SortPreferenceProvider::setSortBy(SortBy value)
{
    if (value == sortBy_)
        co_return;
    // Assigned before the write because sortByName() derives the stored text from this member.
    sortBy_ = value;
    emit changed();
    prefs_.setString(QString::fromLatin1(kSortByKey), sortByName());
}

QCoro::Task<void> SortPreferenceProvider::setSortDir(SortDir value)
{
    if (value == sortDir_)
        co_return;
    sortDir_ = value;
    emit changed();
    prefs_.setString(QString::fromLatin1(kSortDirKey), sortDirName());
}

} // namespace vellumora
