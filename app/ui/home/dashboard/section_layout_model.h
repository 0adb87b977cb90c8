#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class PreferenceStore;

// The order and the hidden set of a page's sections (or cards), as the user arranged them, kept in
// the preference store under two keys as JSON arrays of ids.
//
// The caller says which ids it offers now (setOffered), in their default order. The stored layout
// is read on the next turn of the event loop (a model gone by then applies nothing): stored ids
// that are offered keep their stored order, offered ids missing from it follow in default order;
// the stored hidden set is taken as it is. A stored value that is not a JSON array of texts is
// ignored. When the caller later offers an id that the order lacks, the order is worked out again
// from the order last read or written, so a section that appears late takes its stored place (or
// the last one) and stays hidden when it was hidden.
class SectionLayoutModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page's controller")
    // Every id of the order, offered or not (the edit list's rows).
    Q_PROPERTY(QStringList order READ order NOTIFY layoutChanged)
    Q_PROPERTY(QStringList hidden READ hidden NOTIFY layoutChanged)
    Q_PROPERTY(QStringList offered READ offered NOTIFY layoutChanged)
    // The offered ids that are not hidden, in order (what the page shows).
    Q_PROPERTY(QStringList visibleIds READ visibleIds NOTIFY layoutChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(bool editing READ editing WRITE setEditing NOTIFY editingChanged)

public:
    // `orderKey` and `hiddenKey` name the two preferences; `offered` the ids in default order.
    SectionLayoutModel(PreferenceStore& prefs, QString orderKey, QString hiddenKey,
                       QStringList offered, QObject* parent = nullptr);

    const QStringList& order() const { return order_; }
    QStringList hidden() const { return hidden_; }
    const QStringList& offered() const { return offered_; }
    QStringList visibleIds() const;
    bool loaded() const { return loaded_; }
    bool editing() const { return editing_; }

    // The ids the caller offers now, in their default order.
    void setOffered(const QStringList& offered);
    void setEditing(bool editing);

    Q_INVOKABLE bool isHidden(const QString& id) const { return hidden_.contains(id); }
    Q_INVOKABLE bool isOffered(const QString& id) const { return offered_.contains(id); }
    // `to` counts in the order before the moved id is taken out (moving down by one is
    // move(i, i + 2)); the order is stored.
    Q_INVOKABLE void move(int from, int to);
    // Hides a shown id or shows a hidden one; the hidden set is stored.
    Q_INVOKABLE void toggle(const QString& id);
    // Both keys removed, the default order and nothing hidden; editing stays as it is. Then
    // resetDone().
    Q_INVOKABLE void reset();

    // Reads the stored layout now (the constructor schedules it for the next turn).
    void load();

signals:
    void layoutChanged();
    void loadedChanged();
    void editingChanged();
    void resetDone();

private:
    // The stored ids that are offered, in stored order, then the offered ones they lack.
    QStringList merged(const QStringList& stored) const;
    void saveOrder();
    void saveHidden();

    PreferenceStore& prefs_;
    QString orderKey_;
    QString hiddenKey_;
    QStringList offered_;
    QStringList order_;
    // In insertion order.
    QStringList hidden_;
    // The order last read or written; empty while nothing is stored.
    QStringList storedOrder_;
    bool loaded_ = false;
    bool editing_ = false;
};

} // namespace vellumora
