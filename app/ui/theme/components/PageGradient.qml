import QtQuick
import Vellumora.Ui

// The page background gradient of the theme, top to bottom.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.design.pageGradient.from }
        GradientStop { position: 1; color: Theme.design.pageGradient.to }
    }
}
