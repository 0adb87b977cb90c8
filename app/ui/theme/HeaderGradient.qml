import QtQuick
import Qt5Compat.GraphicalEffects
import Vellumora.Ui

// The header gradient of the theme, from the top-left to the bottom-right corner: the top bar,
// the drawer header, popover headers and pinned page headers paint it.
LinearGradient {
    start: Qt.point(0, 0)
    end: Qt.point(width, height)
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.design.headerGradient.from }
        GradientStop { position: 1; color: Theme.design.headerGradient.to }
    }
}
