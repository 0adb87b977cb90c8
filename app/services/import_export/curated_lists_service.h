#pragma once

#include "services/import_export/curated_list.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vellumora {

// A category's lists split for the reader: those in one of their languages first.
struct CuratedListPartition
{
    QList<CuratedList> inUserLanguages;
    QList<CuratedList> otherLanguages;
};

// The curated reading lists that ship with the application: an index of categories and one YAML
// file per list, read from the application's assets (":/assets/curated_lists/…") with the strict
// reader. What was read is kept for the rest of the run; the assets never change while it runs.
class CuratedListsService
{
public:
    // The folders a list file may lie in, in search order.
    static const QStringList& folders();

    // The one service of the process, over the shipped assets.
    static CuratedListsService& instance();

    // A service over another folder laid out like the assets (for tests).
    explicit CuratedListsService(QString root);

    // Raises ListFormatError (or a read failure) when the index is missing or malformed; nothing
    // is kept then, so the next call reads it again.
    QCoro::Task<QList<CuratedCategory>> loadCategories();
    // The category's lists that could be read, in its order; unreadable ones are left out.
    QCoro::Task<QList<CuratedList>> loadListsForCategory(CuratedCategory category);
    // None when no folder holds a readable list of this id.
    QCoro::Task<std::optional<CuratedList>> loadList(QString id);

    // How many assets were read so far (the index and each list file tried).
    int assetReads() const { return assetReads_; }

private:
    std::optional<QString> readAsset(const QString& relative);
    std::optional<CuratedList> findList(const QString& id);

    QString root_;
    std::optional<QList<CuratedCategory>> categories_;
    QHash<QString, CuratedList> lists_;
    int assetReads_ = 0;
};

// A list whose content languages meet `languages` (exact comparison) goes first; every other
// list, one without content languages too, goes to the others. Order is kept.
CuratedListPartition partitionCuratedListsByLanguage(const QList<CuratedList>& lists,
                                                     const QSet<QString>& languages);

} // namespace vellumora
