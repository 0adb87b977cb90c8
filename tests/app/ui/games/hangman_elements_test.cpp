// The hangman screen's elements without a window: the keyboard's key sizes and key states, the
// word's lines, and the two drawings stage by stage.

#include "ui/games/hangman/hangman_drawing.h"
#include "ui/games/hangman/hangman_keyboard_model.h"
#include "ui/games/hangman/hangman_word_layout.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace vellumora;

TEST(HangmanKeyboardModel, KeysFillTheWidthWithinTheirLimits)
{
    const struct
    {
        double width;
        double keyWidth;
        double keyHeight;
        int fontSize;
    } sizes[] = {
        {300, 28, 36, 14},   // narrow: the least
        {400, 32, 38.4, 14}, // (400 − 48) / 11
        {600, 44, 48, 16},   // wide: the most
    };
    for (const auto& s : sizes) {
        const auto size = HangmanKeyboardModel::keySizeFor(s.width);
        EXPECT_DOUBLE_EQ(size.width, s.keyWidth) << s.width;
        EXPECT_DOUBLE_EQ(size.height, s.keyHeight) << s.width;
        EXPECT_EQ(size.fontSize, s.fontSize) << s.width;
    }
    EXPECT_EQ(HangmanKeyboardModel::rowLabels(),
              QStringList({"1234567890", "AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}));
}

TEST(HangmanKeyboardModel, ATriedKeyIsRightWhenItOccursEvenStillHidden)
{
    HangmanKeyboardModel keyboard;
    // "Dune 2": the 'u' hidden, the 'd' revealed; tried: d, u, 7.
    const QList<HangmanChar> chars = {{"D", "d", true, true},  {"u", "u", false, true},
                                      {"n", "n", false, true}, {"e", "e", false, true},
                                      {" ", "", true, false},  {"2", "2", false, true}};
    keyboard.update({"d", "u", "7"}, chars);
    EXPECT_EQ(keyboard.stateOf("d"), "right");
    EXPECT_EQ(keyboard.stateOf("u"), "right");
    EXPECT_EQ(keyboard.stateOf("7"), "wrong");
    EXPECT_EQ(keyboard.stateOf("n"), "untried");

    // Only the keys whose state changes are reported.
    auto* digits = qobject_cast<HangmanKeyRowModel*>(keyboard.rows().at(0));
    int changed = 0;
    QObject::connect(digits, &QAbstractItemModel::dataChanged, [&] { ++changed; });
    keyboard.update({"d", "u", "7", "2"}, chars);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(digits->data(digits->index(1), HangmanKeyRowModel::StateRole).toString(), "right");
}

namespace {

QVariantMap position(const char* display, bool letter)
{
    return {{"display", QString::fromUtf8(display)}, {"revealed", !letter}, {"letter", letter}};
}

QStringList kindsOf(const QVariantList& line)
{
    QStringList kinds;
    for (const QVariant& item : line)
        kinds << item.toMap().value("kind").toString();
    return kinds;
}

} // namespace

TEST(HangmanWordLayout, LettersSpacesAndSignsGetTheirOwnItems)
{
    HangmanWordLayout layout;
    layout.setTextFont(QFont("Inter", 26));
    layout.setAvailableWidth(600);
    // "Il faut':" — a space, then an apostrophe and a colon shown as they are.
    layout.setChars({position("I", true), position("l", true), position(" ", false),
                     position("f", true), position("a", true), position("u", true),
                     position("t", true), position("'", false), position(":", false)});
    ASSERT_EQ(layout.lines().size(), 1);
    const QVariantList line = layout.lines()[0].toList();
    EXPECT_EQ(kindsOf(line), QStringList({"letter", "letter", "gap", "letter", "letter", "letter",
                                          "letter", "text", "text"}));
    EXPECT_EQ(line[2].toMap().value("width").toDouble(), HangmanWordLayout::kGapWidth);
    EXPECT_EQ(line[0].toMap().value("width").toDouble(), HangmanWordLayout::kSlotWidth);
    EXPECT_GT(line[7].toMap().value("width").toDouble(), 0);
    EXPECT_EQ(line[7].toMap().value("text").toString(), "'");

    // Too narrow for the word: the line breaks between letters, inside the word.
    layout.setAvailableWidth(3 * HangmanWordLayout::kSlotWidth + 2 * HangmanWordLayout::kSpacing);
    ASSERT_GE(layout.lines().size(), 3);
    EXPECT_EQ(layout.lines()[0].toList().size(), 3);
}

namespace {

QImage drawn(const char* mode, int errors)
{
    HangmanDrawing drawing;
    drawing.setSize(QSizeF(260, 160));
    drawing.setMode(QString::fromLatin1(mode));
    drawing.setInk(Qt::black);
    drawing.setAccent(Qt::red);
    drawing.setErrors(errors);
    QImage image(260, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawing.paint(&painter);
    return image;
}

bool reddish(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

} // namespace

TEST(HangmanDrawing, EachWrongGuessAddsAStageUpToSix)
{
    const double cx = 130;
    // The gallows: the head's outline, then the left arm from 3 errors.
    EXPECT_FALSE(reddish(drawn("classic", 0).pixel(int(cx + 30), 40 + 24)));
    EXPECT_TRUE(reddish(drawn("classic", 1).pixel(int(cx + 30 - 12), 52)));
    const QPoint leftArm(int(cx + 20), 80);
    EXPECT_FALSE(reddish(drawn("classic", 2).pixel(leftArm)));
    EXPECT_TRUE(reddish(drawn("classic", 3).pixel(leftArm)));
    EXPECT_EQ(drawn("classic", 7), drawn("classic", 6));

    // The shelf: books fall from the left; a standing book's middle is its colour.
    const QImage three = drawn("books", 3);
    const int middle = 160 - 8 - 25; // below the label, above the band
    const auto standing = [&](int book) {
        return three.pixel(int(cx - 123 + 42 * book + 18), middle);
    };
    EXPECT_EQ(standing(0), QColor(Qt::white).rgb()) << "the red book fell";
    EXPECT_EQ(standing(2), QColor(Qt::white).rgb()) << "the green book fell";
    EXPECT_EQ(QColor(standing(3)), QColor(0xF5, 0x7C, 0x00)) << "the orange book stands";
    EXPECT_NE(drawn("books", 0), three);
    EXPECT_EQ(drawn("books", 7), drawn("books", 6));

    // A fallen book lies the same way on every repaint.
    for (int book = 0; book < 6; ++book) {
        const auto a = HangmanDrawing::fallOf(book), b = HangmanDrawing::fallOf(book);
        EXPECT_EQ(a.dx, b.dx);
        EXPECT_EQ(a.angle, b.angle);
        EXPECT_GE(a.dx, 0);
        EXPECT_LT(a.dx, 10);
        EXPECT_LE(std::abs(a.angle), 0.25);
    }
}
