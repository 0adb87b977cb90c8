#pragma once

#include <QFont>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// Breaks the positions of the hangman word into centred lines for the word display: a letter is
// a slot 28 wide, a space a gap 16 wide, any other character its own text at its own width;
// items are 4 apart, and a line breaks wherever the next item would not fit (inside a word too).
class HangmanWordLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The positions: {display, revealed, letter}.
    Q_PROPERTY(QVariantList chars READ chars WRITE setChars NOTIFY inputChanged)
    Q_PROPERTY(
        double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY inputChanged)
    // The type of the characters shown as they are.
    Q_PROPERTY(QFont textFont READ textFont WRITE setTextFont NOTIFY inputChanged)
    // Each line a list of items {kind: "letter" | "gap" | "text", text, revealed, width}.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY linesChanged)

public:
    static constexpr double kSlotWidth = 28;
    static constexpr double kGapWidth = 16;
    static constexpr double kSpacing = 4;

    explicit HangmanWordLayout(QObject* parent = nullptr);

    const QVariantList& chars() const { return chars_; }
    void setChars(const QVariantList& chars);
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double width);
    const QFont& textFont() const { return textFont_; }
    void setTextFont(const QFont& font);
    const QVariantList& lines() const { return lines_; }

signals:
    void inputChanged();
    void linesChanged();

private:
    void relayout();

    QVariantList chars_;
    double availableWidth_ = 0;
    QFont textFont_;
    QVariantList lines_;
};

} // namespace vellumora
