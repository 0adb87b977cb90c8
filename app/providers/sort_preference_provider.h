#pragma once

#include "rules/book_sort.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace vellumora {

class PreferenceStore;

// Remembers the user's order of the library's book list ("library_sort_by", "library_sort_dir").
// Listeners hear changed() before the new value is written.
class SortPreferenceProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sortBy READ sortByName NOTIFY changed)
    Q_PROPERTY(QString sortDir READ sortDirName NOTIFY changed)

public:
    static constexpr const char* kSortByKey = "library_sort_by";
    static constexpr const char* kSortDirKey = "library_sort_dir";

    // `prefs` must outlive the provider.
    explicit SortPreferenceProvider(PreferenceStore& prefs, QObject* parent = nullptr);

    SortBy sortBy() const { return sortBy_; }
    SortDir sortDir() const { return sortDir_; }
    QString sortByName() const;
    QString sortDirName() const;

    // Reads both keys (unknown or missing texts give author / asc) and notifies once.
    QCoro::Task<void> load();
    // Nothing happens for the current value; otherwise notifies, then writes.
    QCoro::Task<void> setSortBy(SortBy value);
    QCoro::Task<void> setSortDir(SortDir value);

signals:
    void changed();

private:
    PreferenceStore& prefs_;
    SortBy sortBy_ = SortBy::author;
    SortDir sortDir_ = SortDir::asc;
};

} // namespace vellumora
