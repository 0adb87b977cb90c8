/*
 * Keeps the rows a view sees as positions into the peer's book table and turns each position into
 * text, covers and flags on request. Table changes enter through tableReplaced and tableAppended,
 * typed text through search; a row set that is rebuilt passes through showRows, while plain
 * appends insert rows in place. tableVersion_ ties it together: each table change raises it, which
 * makes the sorted order stale and lets a sort that finishes late be thrown away. A typed text
 * waits in pendingSearch_ until an order for the current version exists, then applySearch consumes
 * it.
 */
#include "ui/network/peer_library/peer_book_list_model.h"

#include "providers/network/peer_borrow_state.h"
#include "utils/async/detached.h"
#include "utils/async/off_loop.h"
#include "utils/covers/cover_url_resolver.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace vellumora {

namespace {

// Lowers in QString before converting, so letters outside ASCII are lowered too; the result is
// UTF-8 bytes, and lengths compared later are byte counts.
std::string loweredQuery(const QString& text)
{
    return text.toLower().toStdString();
}

// The closure holds its own share of the books, so they stay alive while another thread sorts
// them, even if the model is destroyed meanwhile.
QCoro::Task<std::vector<std::uint32_t>> sortOffLoop(std::shared_ptr<const PeerBookChunk> books)
{
    return runOffLoop<std::vector<std::uint32_t>>(
        [books = std::move(books)] { return peerBookOrder(*books); });
}

} // namespace

// The table and the borrow state are held by reference and must outlive the model. An empty clock
// is allowed: the system time is used then.
PeerBookListModel::PeerBookListModel(const PeerBookTable& table, const PeerBorrowState& borrow,
                                     std::function<QDateTime()> clock, QObject* parent)
    : QAbstractListModel(parent), table_(table), borrow_(borrow), clock_(std::move(clock))
{
}

int PeerBookListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> PeerBookListModel::roleNames() const
{
    return {{TitleRole, "title"},
            {AuthorRole, "author"},
            {PublisherRole, "publisher"},
            {CoverUrlRole, "coverUrl"},
            {ListCoverUrlRole, "listCoverUrl"},
            {StatusRole, "readingStatus"},
            {OwnedRole, "owned"},
            {IsNewRole, "isNew"},
            {SeedRole, "seed"},
            {BorrowLabelRole, "borrowLabel"},
            {BorrowEnabledRole, "borrowEnabled"},
            {AccessibleRole, "accessibleName"}};
}

// Returns a pointer into a ring of four slots, or null when the book can't be decoded. The pointer
// holds until the slot is filled again, so use it at once and don't keep it across calls for other
// positions. A failed decode is not treated as a hit and is tried again on the next call.
const Book* PeerBookListModel::decoded(std::size_t position) const
{
    if (decodedValid_)
        for (const auto& [at, book] : decoded_)
            if (at == position && book)
                return &*book;
    auto& slot = decoded_[nextDecoded_];
    nextDecoded_ = (nextDecoded_ + 1) % decoded_.size();
    // After a reset, old slots may name positions that now mean other books. They get position -1,
    // which no row has, before the new entry is written.
    if (!decodedValid_) {
        for (auto& entry : decoded_)
            entry = {std::size_t(-1), std::nullopt};
        decodedValid_ = true;
    }
    slot = {position, table_.book(position)};
    return slot.second ? &*slot.second : nullptr;
}

std::optional<QString> PeerBookListModel::peerCoverAt(std::size_t position) const
{
    const Book* book = decoded(position);
    if (!book)
        return std::nullopt;
    return CoverUrlResolver::resolveForPeer(book->id(), book->storedCoverUrl(), coverBase_);
}

QVariant PeerBookListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const std::size_t at = positionAt(index.row());
    const PeerBookFacts& facts = table_.facts(at);
    // These roles need no decoded text, so they are answered first and scrolling doesn't spend a
    // decode on them.
    switch (role) {
    case OwnedRole:
        return facts.owned;
    case SeedRole:
        return double(table_.seed(at));
    case IsNewRole:
        return rowsTime_.isValid() ? table_.isNewAt(at, rowsMinutes_) : table_.isNew(at, now());
    case BorrowLabelRole:
    case BorrowEnabledRole: {
        const QString isbn =
            QString::fromUtf8(table_.isbn(at).data(), qsizetype(table_.isbn(at).size()));
        const auto label = borrow_.labelFor(isbn, facts.owned, table_.availableCopies(at));
        return role == BorrowLabelRole ? QVariant(label.rowKey) : QVariant(label.enabled);
    }
    default:
        break;
    }
    // From here on the text is needed. A book that can't be decoded gives an empty title and
    // invalid values for the other roles.
    const Book* book = decoded(at);
    if (!book)
        return role == TitleRole ? QVariant(QString()) : QVariant();
    switch (role) {
    case TitleRole:
        return book->title();
    case AuthorRole:
        return book->author().value_or(QString());
    case PublisherRole:
        return book->publisher().value_or(QString());
    case CoverUrlRole:
        if (blankCover_ == at)
            return QString();
        // peerCoverAt calls decoded for the same position and hits the slot just filled, so `book`
        // stays valid through this line.
        return book->copyWithCoverUrl(peerCoverAt(at)).coverUrl().value_or(QString());
    case ListCoverUrlRole:
        if (blankCover_ == at)
            return QString();
        return peerCoverAt(at).value_or(QString());
    case StatusRole:
        return book->readingStatus().value_or(QString());
    case AccessibleRole:
        return book->author() && !book->author()->isEmpty()
                   ? book->title() + QStringLiteral(", ") + *book->author()
                   : book->title();
    default:
        return {};
    }
}

void PeerBookListModel::setCoverBase(QString url)
{
    if (url == coverBase_)
        return;
    coverBase_ = std::move(url);
    // With no rows, count() - 1 would be -1 and give no valid index to signal.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {CoverUrlRole, ListCoverUrlRole});
}

QDateTime PeerBookListModel::now() const
{
    return rowsTime_.isValid() ? rowsTime_ : (clock_ ? clock_() : QDateTime::currentDateTime());
}

// Works in two steps: the cover roles first read as empty, then one event loop turn later as the
// address again. Signalling an unchanged address alone would give a view no different value to
// react to.
void PeerBookListModel::reloadCover(int row)
{
    if (row < 0 || row >= count())
        return;
    blankCover_ = positionAt(row);
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {CoverUrlRole, ListCoverUrlRole});
    QPointer<PeerBookListModel> alive(this);
    QTimer::singleShot(0, this, [alive, row] {
        if (!alive || !alive->blankCover_)
            return;
        alive->blankCover_.reset();
        // The rows may have been replaced by shorter ones before the timer fires.
        if (row < alive->count()) {
            const QModelIndex again = alive->index(row);
            emit alive->dataChanged(again, again, {CoverUrlRole, ListCoverUrlRole});
        }
    });
}

// Replaces all rows in one model reset. For Order, order_ must already belong to the current
// table, since its size becomes the row count; for List the count comes from `rows` and rowCount_
// stays 0.
void PeerBookListModel::showRows(RowsFrom from, std::vector<std::uint32_t> rows, bool sorted)
{
    const int before = count();
    // One time is fixed for the whole set, so rows read minutes apart agree on what is new. The
    // minutes are whole ones: 90000 ms gives 1.
    rowsTime_ = clock_ ? clock_() : QDateTime::currentDateTime();
    rowsMinutes_ = rowsTime_.toMSecsSinceEpoch() / 60000;
    beginResetModel();
    rowsFrom_ = from;
    rowCount_ = from == RowsFrom::Table   ? table_.size()
                : from == RowsFrom::Order ? order_.size()
                                          : 0;
    rows_ = std::move(rows);
    rows_.shrink_to_fit();
    sorted_ = sorted;
    // Positions can stand for other books after a table change, so the decoded ones are dropped
    // inside the reset, before views read again.
    decodedValid_ = false;
    endResetModel();
    if (before != count())
        emit countChanged();
}

// Writes the rows out as a list whatever their source. It counts by rowCount_, not by the table's
// size, so books already appended but not yet shown stay out: with 3 rows shown of a table of 5
// the result is 0, 1, 2.
std::vector<std::uint32_t> PeerBookListModel::shownPositions() const
{
    switch (rowsFrom_) {
    case RowsFrom::Table: {
        std::vector<std::uint32_t> rows(rowCount_);
        std::iota(rows.begin(), rows.end(), 0u);
        return rows;
    }
    case RowsFrom::Order:
        return std::vector<std::uint32_t>(order_.begin(),
                                          order_.begin() + std::ptrdiff_t(rowCount_));
    case RowsFrom::List:
        break;
    }
    return rows_;
}

void PeerBookListModel::tableReplaced(const QString& query)
{
    ++tableVersion_;
    // A typed text still waiting for its order is dropped; the rows follow `query` from now on.
    pendingSearch_.reset();
    const std::string q = loweredQuery(query);
    if (q.empty()) {
        showRows(RowsFrom::Table, {}, false);
    } else {
        std::vector<std::uint32_t> rows;
        for (std::size_t i = 0; i < table_.size(); ++i)
            if (table_.titleAuthorKey(i).find(q) != std::string_view::npos)
                rows.push_back(std::uint32_t(i));
        showRows(RowsFrom::List, std::move(rows), false);
    }
    // The typed search's order is ready before anyone types.
    computeOrder();
}

void PeerBookListModel::tableAppended(std::size_t first, const QString& query)
{
    ++tableVersion_;
    pendingSearch_.reset();
    // New books can't simply go below sorted rows, so the rows are built anew in the order
    // received.
    if (sorted_) {
        tableReplaced(query);
        return;
    }
    const std::string q = loweredQuery(query);
    if (rowsFrom_ == RowsFrom::Table && q.empty()) {
        const int at = count();
        // Only a clean continuation is appended in place. If `first` lies inside the shown rows,
        // or the table has not grown, the rows are rebuilt.
        if (first < rowCount_ || table_.size() <= rowCount_) {
            tableReplaced(query);
            return;
        }
        // The table already holds the new books, but rowCount_ must rise between begin and end.
        // With 50 rows and a table of 80, rows 50 to 79 are announced.
        beginInsertRows({}, at, int(table_.size()) - 1);
        rowCount_ = table_.size();
        endInsertRows();
        emit countChanged();
        return;
    }
    // Filtered additions can leave gaps in the positions, which needs a list. Rows and count stay
    // the same here, so there is nothing to signal.
    if (rowsFrom_ != RowsFrom::List) {
        rows_ = shownPositions();
        rowsFrom_ = RowsFrom::List;
    }
    std::vector<std::uint32_t> added;
    for (std::size_t i = first; i < table_.size(); ++i)
        if (q.empty() || table_.titleAuthorKey(i).find(q) != std::string_view::npos)
            added.push_back(std::uint32_t(i));
    // An insertion of zero rows would announce a last row before the first, which Qt does not
    // allow.
    if (added.empty())
        return;
    const int at = count();
    beginInsertRows({}, at, at + int(added.size()) - 1);
    rows_.insert(rows_.end(), added.begin(), added.end());
    endInsertRows();
    emit countChanged();
}

void PeerBookListModel::search(const QString& text)
{
    // Stored before either path runs, since both read it from here. While a sort is running,
    // further texts overwrite this one and just the latest is applied.
    pendingSearch_ = text;
    if (orderReady())
        applySearch();
    else
        computeOrder();
}

void PeerBookListModel::applySearch()
{
    if (!pendingSearch_)
        return;
    const std::string q = loweredQuery(*std::exchange(pendingSearch_, std::nullopt));
    if (q.empty()) {
        showRows(RowsFrom::Order, {}, true);
    } else {
        // A longer text finds only books the shorter one found: typing narrows the shown rows.
        const bool narrowing = sorted_ && searchedFor_ == tableVersion_ && !searched_.empty() &&
                               q.size() > searched_.size() && q.starts_with(searched_);
        std::vector<std::uint32_t> rows;
        const std::vector<std::uint32_t> shown =
            narrowing ? shownPositions() : std::vector<std::uint32_t>();
        const std::vector<std::uint32_t>& candidates = narrowing ? shown : order_;
        // Few candidates are tested one by one: in a table of 16000 books, fewer than 1000. Below
        // 16 books the limit is 0, so the whole-table pass is taken.
        if (candidates.size() < table_.size() / 16) {
            for (const std::uint32_t i : candidates)
                if (table_.typedSearchFinds(i, q))
                    rows.push_back(i);
        } else {
            // Many books are looked at in the table's order, where their keys and texts lie one
            // after the other, and the found ones then taken in the sorted order.
            const std::vector<bool> found = table_.typedSearchHits(q);
            for (const std::uint32_t i : candidates)
                if (found[i])
                    rows.push_back(i);
        }
        showRows(RowsFrom::List, std::move(rows), true);
    }
    searched_ = q;
    searchedFor_ = tableVersion_;
    emit searched();
}

// Starts at most one sort per table version; repeated calls while it runs return at once.
void PeerBookListModel::computeOrder()
{
    if (orderRequested_ == tableVersion_ || orderReady())
        return;
    orderRequested_ = tableVersion_;
    const std::uint64_t version = tableVersion_;
    auto copy = std::make_shared<const PeerBookChunk>(table_);
    // The lambda captures nothing and takes parameters, because a coroutine keeps its parameters
    // alive across a suspension but not the closure's captures.
    runDetached([](QPointer<PeerBookListModel> model, std::shared_ptr<const PeerBookChunk> books,
                   std::uint64_t version) -> QCoro::Task<void> {
        QCoro::Task<std::vector<std::uint32_t>> sorting = sortOffLoop(std::move(books));
        std::vector<std::uint32_t> order = co_await std::move(sorting);
        // The model may be gone or its table changed while the sort ran. An order for older books
        // could hold positions that don't fit the current ones.
        if (!model || model->tableVersion_ != version)
            co_return;
        // Rows shown from the old order keep it as a list of their own.
        if (model->rowsFrom_ == RowsFrom::Order) {
            model->rows_ = model->shownPositions();
            model->rowsFrom_ = RowsFrom::List;
        }
        model->order_ = std::move(order);
        model->orderFor_ = version;
        // Without a waiting text this does nothing, so an order computed ahead of time leaves the
        // rows as they are.
        model->applySearch();
    }(this, std::move(copy), version));
}

void PeerBookListModel::borrowChanged()
{
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1), {BorrowLabelRole, BorrowEnabledRole});
}

// Like the other shelf methods, expects a row from 0 to count() - 1: positionAt indexes without a
// check.
std::int64_t PeerBookListModel::shelfSeedAt(int row) const
{
    return table_.seed(positionAt(row));
}

bool PeerBookListModel::shelfIsNewAt(int row) const
{
    return rowsTime_.isValid() ? table_.isNewAt(positionAt(row), rowsMinutes_)
                               : table_.isNew(positionAt(row), now());
}

ShelfBooks::Spine PeerBookListModel::shelfSpineAt(int row) const
{
    const std::size_t at = positionAt(row);
    const Book* book = decoded(at);
    if (!book)
        return Spine{QString(), QString(), table_.facts(at).owned};
    return Spine{book->title(), book->publisher().value_or(QString()), book->owned()};
}

// Counts reserved capacity, not used entries; text held by the decoded books is not in the sum.
std::size_t PeerBookListModel::memoryBytes() const
{
    return sizeof(*this) + rows_.capacity() * sizeof(std::uint32_t) +
           order_.capacity() * sizeof(std::uint32_t);
}

} // namespace vellumora
