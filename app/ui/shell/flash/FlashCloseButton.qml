import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The small close button of a banner.
AbstractButton {
    implicitWidth: 28
    implicitHeight: 28
    PlainToolTip { text: Texts.tr("flash_dismiss_tooltip", Texts.language); delay: 600 }
    Accessible.name: Texts.tr("flash_dismiss_tooltip", Texts.language)
    background: Rectangle {
        radius: 6
        color: parent.hovered ? Theme.fade(Theme.onSurface, 0.08) : "transparent"
    }
    contentItem: MaterialIcon { name: "close"; size: 14; color: Theme.fade(Theme.onSurface, 0.4) }
}
