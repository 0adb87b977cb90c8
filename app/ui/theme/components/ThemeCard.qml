import QtQuick
import Vellumora.Ui

// A card in the theme's colours, corners and border; content goes inside.
Rectangle {
    color: Theme.card.background
    radius: Theme.card.radius
    border.width: Theme.card.borderWidth
    border.color: Theme.card.borderColor
}
