/*
 * Tracks for each on-screen key whether it is untried, right or wrong. The keyboard model reduces
 * the word to its set of letters, stops if neither set has changed, and otherwise passes both to
 * its rows; a row then reports just the keys whose state differs. Labels and keys are fixed at
 * construction, so the rows never gain or lose entries.
 */
#include "ui/games/hangman/hangman_keyboard_model.h"

#include <algorithm>

namespace vellumora {

namespace {

QString keyStateOf(const QString& key, const QSet<QString>& guessed, const QSet<QString>& inWord)
{
    // Tested first, so a letter of the word that hasn't been guessed stays "untried" and gives
    // nothing away.
    if (!guessed.contains(key))
        return QStringLiteral("untried");
    return inWord.contains(key) ? QStringLiteral("right") : QStringLiteral("wrong");
}

} // namespace

HangmanKeyRowModel::HangmanKeyRowModel(const QString& labels, QObject* parent)
    : QAbstractListModel(parent)
{
    // The label "A" gets the key "a"; digits are the same in both.
    for (const QChar c : labels)
        keys_.append({QString(c), QString(c).toLower(), QStringLiteral("untried")});
}

void HangmanKeyRowModel::update(const QSet<QString>& guessed, const QSet<QString>& inWord)
{
    for (int i = 0; i < keys_.size(); ++i) {
        QString state = keyStateOf(keys_[i].key, guessed, inWord);
        if (state == keys_[i].state)
            continue;
        keys_[i].state = std::move(state);
        // Names the one role that changed, so a view needn't read the label and key again.
        emit dataChanged(index(i), index(i), {StateRole});
    }
}

int HangmanKeyRowModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: an entry has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(keys_.size());
}

QVariant HangmanKeyRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= keys_.size())
        return {};
    const Key& key = keys_[index.row()];
    switch (role) {
    case LabelRole:
        return key.label;
    case KeyRole:
        return key.key;
    case StateRole:
        return key.state;
    default:
        return {};
    }
}

QHash<int, QByteArray> HangmanKeyRowModel::roleNames() const
{
    // The state is exposed as "keyState"; QML's Item already has a property called "state".
    return {{LabelRole, "label"}, {KeyRole, "key"}, {StateRole, "keyState"}};
}

HangmanKeyboardModel::KeySize HangmanKeyboardModel::keySizeFor(double width)
{
    // A width of 400 gives (400 - 48) / 11 = 32, height 38.4 and font size 14. At 600 the limits
    // apply: 44 by 48 with font size 16.
    const double w = std::clamp((width - 8 - 40) / 11, 28.0, 44.0);
    const double h = std::clamp(1.2 * w, 36.0, 48.0);
    return {w, h, w > 36 ? 16 : 14};
}

const QStringList& HangmanKeyboardModel::rowLabels()
{
    static const QStringList rows{QStringLiteral("1234567890"), QStringLiteral("AZERTYUIOP"),
                                  QStringLiteral("QSDFGHJKLM"), QStringLiteral("WXCVBN")};
    return rows;
}

HangmanKeyboardModel::HangmanKeyboardModel(QObject* parent) : QObject(parent)
{
    for (const QString& labels : rowLabels())
        rows_.append(new HangmanKeyRowModel(labels, this));
}

QList<QObject*> HangmanKeyboardModel::rows() const
{
    // The list is a copy, but the row objects still belong to this model.
    return {rows_.cbegin(), rows_.cend()};
}

QVariantMap HangmanKeyboardModel::keySize(double width) const
{
    const KeySize size = keySizeFor(width);
    return {{QStringLiteral("width"), size.width},
            {QStringLiteral("height"), size.height},
            {QStringLiteral("fontSize"), size.fontSize}};
}

void HangmanKeyboardModel::update(const QSet<QString>& guessed, const QList<HangmanChar>& chars)
{
    QSet<QString> inWord;
    for (const HangmanChar& c : chars)
        if (c.isLetter)
            inWord.insert(c.normalized);
    // The game also signals changes that don't touch the letters, such as a hint; those end here.
    if (guessed == guessed_ && inWord == inWord_)
        return;
    guessed_ = guessed;
    inWord_ = std::move(inWord);
    // Passes the stored members, as the local set has been moved from.
    for (HangmanKeyRowModel* row : rows_)
        row->update(guessed_, inWord_);
}

QString HangmanKeyboardModel::stateOf(const QString& key) const
{
    // Answers from the two sets alone, so it also works for a key that is in no row.
    return keyStateOf(key, guessed_, inWord_);
}

} // namespace vellumora
