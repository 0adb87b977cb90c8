import QtQuick
import Vellumora.Ui

// The translucent panel: white at 10 %, rounded, with a light border.
Rectangle {
    color: Theme.design.glass.fill
    radius: Theme.design.glass.radius
    border.color: Theme.design.glass.borderColor
    border.width: Theme.design.glass.borderWidth
}
