#pragma once

#include "models/games/hangman_game.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// The keys of one keyboard row and what each has become: not tried, tried and right (the key
// occurs among the letter positions, revealed or not), tried and wrong. A new state changes
// only the keys whose state changed.
class HangmanKeyRowModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rows belong to the keyboard")

public:
    enum Role { LabelRole = Qt::UserRole + 1, KeyRole, StateRole };

    explicit HangmanKeyRowModel(const QString& labels, QObject* parent = nullptr);

    void update(const QSet<QString>& guessed, const QSet<QString>& inWord);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Key
    {
        QString label;
        QString key;
        QString state; // "untried", "right", "wrong"
    };
    QList<Key> keys_;
};

// The on-screen keyboard of the hangman screen: digits, then the AZERTY letter rows.
class HangmanKeyboardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The keyboard belongs to the hangman screen")
    Q_PROPERTY(QList<QObject*> rows READ rows CONSTANT)

public:
    // Keys fill the width beside their margins, within 28–44 wide and 36–48 high; labels are 16
    // on keys wider than 36, else 14.
    struct KeySize
    {
        double width;
        double height;
        int fontSize;
    };
    static KeySize keySizeFor(double width);
    static const QStringList& rowLabels();

    explicit HangmanKeyboardModel(QObject* parent = nullptr);

    QList<QObject*> rows() const;
    // {width, height, fontSize} for the width the keyboard is given.
    Q_INVOKABLE QVariantMap keySize(double width) const;

    void update(const QSet<QString>& guessed, const QList<HangmanChar>& chars);
    // The state of one key ("a", "7"): "untried", "right" or "wrong".
    QString stateOf(const QString& key) const;

private:
    QList<HangmanKeyRowModel*> rows_;
    QSet<QString> guessed_;
    QSet<QString> inWord_;
};

} // namespace vellumora
