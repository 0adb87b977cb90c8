/*
 * Loads the shipped index of categories and the curated list files, and keeps what parsed well in
 * memory. Both paths go through readAsset() and then ReadingListReader; findList() tries the
 * folders in turn and serves loadList() and loadListsForCategory() alike. A broken index raises,
 * whereas a list that is missing or broken is just left out. The free function at the end splits
 * loaded lists by the reader's languages and needs no service.
 */
#include "services/import_export/curated_lists_service.h"

#include "services/app_assets.h"
#include "services/import_export/reading_list_reader.h"

#include <QFile>
#include <QStringDecoder>

namespace vellumora {

const QStringList& CuratedListsService::folders()
{
    // The order matters when two folders hold a file for the same id: the earlier folder wins.
    static const QStringList order{
        QStringLiteral("awards"), QStringLiteral("genres"),       QStringLiteral("classics"),
        QStringLiteral("themes"), QStringLiteral("institutions"), QStringLiteral("manga"),
        QStringLiteral("tech"),   QStringLiteral("jeunesse"),
    };
    return order;
}

CuratedListsService& CuratedListsService::instance()
{
    static CuratedListsService service = [] {
        // Runs inside the one-time initialisation, so the assets are in place before the service
        // can read from them.
        ensureAppAssets();
        return CuratedListsService(QStringLiteral(":/assets/curated_lists"));
    }();
    return service;
}

CuratedListsService::CuratedListsService(QString root) : root_(std::move(root)) {}

std::optional<QString> CuratedListsService::readAsset(const QString& relative)
{
    // Counted before the file is opened, so misses count too: a list found in "themes", the fourth
    // folder, costs four reads the first time and none afterwards.
    ++assetReads_;
    QFile file(root_ + QLatin1Char('/') + relative);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read stops one byte past the reader's limit, so no more than that is held in memory,
    // however large the file.
    const QByteArray bytes = file.read(ReadingListReader::kMaxBytes + 1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // The bytes are decoded while they are converted to the QString above, so the error state can
    // only be asked after that. Malformed UTF-8 makes the asset count as unreadable.
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<QList<CuratedCategory>> CuratedListsService::loadCategories()
{
    if (categories_) {
        QList<CuratedCategory> kept = *categories_; // co_return would move the member
        co_return kept;
    }
    const std::optional<QString> index = readAsset(QStringLiteral("index.yml"));
    if (!index)
        throw ListFormatError(QStringLiteral("The curated lists' index cannot be read"));
    QList<CuratedCategory> categories = ReadingListReader::parseCategories(*index);
    // Set only after the parse has succeeded; a malformed index raises above and leaves the member
    // empty for the next call.
    categories_ = categories;
    co_return categories;
}

std::optional<CuratedList> CuratedListsService::findList(const QString& id)
{
    // The cache key is the id asked for, which is also the file name, not the id written inside
    // the file. Misses are not kept, so an unknown id goes through the folders again on each call.
    if (const auto cached = lists_.constFind(id); cached != lists_.constEnd())
        return *cached;
    for (const QString& folder : folders()) {
        const std::optional<QString> text =
            readAsset(folder + QLatin1Char('/') + id + QStringLiteral(".yml"));
        if (!text)
            continue;
        try {
            CuratedList list =
                ReadingListReader::parse(*text, ReadingListReader::Strictness::Curated);
            lists_.insert(id, list);
            return list;
        } catch (const ListFormatError&) {
            // An unreadable file counts as absent: the next folder may hold the list.
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<CuratedList>> CuratedListsService::loadList(QString id)
{
    // Nothing here suspends, so the search is done by the time the call returns.
    co_return findList(id);
}

QCoro::Task<QList<CuratedList>> CuratedListsService::loadListsForCategory(CuratedCategory category)
{
    QList<CuratedList> lists;
    for (const QString& id : category.lists)
        if (std::optional<CuratedList> list = findList(id))
            lists.append(std::move(*list));
    co_return lists;
}

CuratedListPartition partitionCuratedListsByLanguage(const QList<CuratedList>& lists,
                                                     const QSet<QString>& languages)
{
    CuratedListPartition partition;
    for (const CuratedList& list : lists) {
        // One shared language is enough: a list in "fr" and "en" is the reader's for the set
        // {"en"}. Without content languages the loop does not run and the list goes to the others.
        bool mine = false;
        for (const QString& code : list.contentLanguages)
            mine = mine || languages.contains(code);
        (mine ? partition.inUserLanguages : partition.otherLanguages).append(list);
    }
    return partition;
}

} // namespace vellumora
