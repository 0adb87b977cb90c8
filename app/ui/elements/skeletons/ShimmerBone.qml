import QtQuick
import Vellumora.Ui

// A placeholder block of a skeleton.
Rectangle {
    property real borderRadius: 4

    radius: borderRadius
    color: Theme.fade(Theme.onSurface, 0.12)
}
