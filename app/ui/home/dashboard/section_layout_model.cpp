/*
 * Keeps an order and a hidden set of ids, loaded from two preferences and written back as the user
 * changes them. merged() fits a stored order to the ids offered now, both at load and when
 * setOffered() brings an id the order lacks. The changing methods update the lists in memory and
 * signal even when the store fails, which is only logged.
 */
#include "ui/home/dashboard/section_layout_model.h"

#include "services/preference_store.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <optional>

namespace vellumora {

namespace {

// The ids of a stored JSON array of texts; none for anything else.
std::optional<QStringList> idsOf(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList ids;
    for (const QJsonValue& value : document.array()) {
        // One item of another kind rejects the whole list: ["a", 1] gives none, not ["a"]. An
        // empty array is a valid, empty list, which is not the same as none.
        if (!value.isString())
            return std::nullopt;
        ids.append(value.toString());
    }
    return ids;
}

std::optional<QString> readText(const PreferenceStore& prefs, const QString& key)
{
    // A throw ends as the same result as a missing value, so load() keeps the list it has.
    try {
        return prefs.getString(key);
    } catch (const std::exception& e) {
        qDebug().noquote() << "Section layout: " + key + " is not a text: " + e.what();
        return std::nullopt;
    }
}

QString jsonOf(const QStringList& ids)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

} // namespace

SectionLayoutModel::SectionLayoutModel(PreferenceStore& prefs, QString orderKey, QString hiddenKey,
                                       QStringList offered, QObject* parent)
    : QObject(parent), prefs_(prefs), orderKey_(std::move(orderKey)),
      hiddenKey_(std::move(hiddenKey)), offered_(std::move(offered)), order_(offered_)
{
    QTimer::singleShot(0, this, [this] {
        // A caller may have called load() by hand before this turn; the stored layout is then not
        // read a second time.
        if (!loaded_)
            load();
    });
}

QStringList SectionLayoutModel::visibleIds() const
{
    QStringList ids;
    // The order can still name ids that setOffered() has since withdrawn, so both conditions are
    // tested here.
    for (const QString& id : order_)
        if (offered_.contains(id) && !hidden_.contains(id))
            ids.append(id);
    return ids;
}

QStringList SectionLayoutModel::merged(const QStringList& stored) const
{
    QStringList ids;
    // The first mention of an id wins. With a, b, c offered and c, x, c, a stored, this loop gives
    // c, a and the next one adds b.
    for (const QString& id : stored)
        if (offered_.contains(id) && !ids.contains(id))
            ids.append(id);
    for (const QString& id : offered_)
        if (!ids.contains(id))
            ids.append(id);
    return ids;
}

void SectionLayoutModel::load()
{
    if (const auto stored = idsOf(readText(prefs_, orderKey_))) {
        storedOrder_ = *stored;
        order_ = merged(storedOrder_);
    }
    if (const auto stored = idsOf(readText(prefs_, hiddenKey_))) {
        hidden_.clear();
        // Duplicates are dropped because toggle() takes out one entry: a second copy would keep
        // the id hidden.
        for (const QString& id : *stored)
            if (!hidden_.contains(id))
                hidden_.append(id);
    }
    // Set before the signals, so their handlers already see loaded() as true.
    loaded_ = true;
    emit layoutChanged();
    emit loadedChanged();
}

void SectionLayoutModel::setOffered(const QStringList& offered)
{
    if (offered == offered_)
        return;
    offered_ = offered;
    // Only an id missing from the order causes a rebuild; a list that merely shrinks or changes
    // its default order leaves the user's order alone. One merge places all the missing ids, hence
    // the break.
    for (const QString& id : offered_) {
        if (!order_.contains(id)) {
            order_ = merged(storedOrder_);
            break;
        }
    }
    emit layoutChanged();
}

void SectionLayoutModel::setEditing(bool editing)
{
    if (editing == editing_)
        return;
    editing_ = editing;
    emit editingChanged();
}

void SectionLayoutModel::move(int from, int to)
{
    // The target may equal the size, which means the end of the list; the source may not.
    if (from < 0 || from >= order_.size() || to < 0 || to > order_.size())
        return;
    // Taking the id out shifts the later ones up by one. In a, b, c, move(0, 2) becomes 0 to 1 and
    // gives b, a, c, while move(0, 1) changes nothing.
    if (from < to)
        --to;
    if (from == to)
        return;
    order_.move(from, to);
    emit layoutChanged();
    saveOrder();
}

void SectionLayoutModel::toggle(const QString& id)
{
    if (!hidden_.removeOne(id))
        hidden_.append(id);
    emit layoutChanged();
    saveHidden();
}

void SectionLayoutModel::reset()
{
    try {
        prefs_.remove(orderKey_);
        prefs_.remove(hiddenKey_);
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("Section layout reset failed: ") + e.what();
    }
    storedOrder_.clear();
    order_ = offered_;
    hidden_.clear();
    emit layoutChanged();
    emit resetDone();
}

void SectionLayoutModel::saveOrder()
{
    // Updated before the write, so a later setOffered() starts from this order even if the write
    // fails.
    storedOrder_ = order_;
    try {
        prefs_.setString(orderKey_, jsonOf(order_));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Section layout: " + orderKey_ + " not saved: " + e.what();
    }
}

void SectionLayoutModel::saveHidden()
{
    try {
        prefs_.setString(hiddenKey_, jsonOf(hidden_));
    } catch (const std::exception& e) {
        qDebug().noquote() << "Section layout: " + hiddenKey_ + " not saved: " + e.what();
    }
}

} // namespace vellumora
