import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The invitation to bring another library in by sharing this one's invite link; its close
// button puts it away for good.
ScaleOnTap {
    id: banner

    signal dismissed()

    objectName: "inviteBanner"
    Accessible.role: Accessible.Button
    Accessible.name: Texts.tr("invite_card_title", Texts.language)
    implicitHeight: box.implicitHeight

    Rectangle {
        id: box
        width: banner.width
        implicitHeight: row.implicitHeight + 24
        radius: 16
        border.width: 1
        border.color: Theme.fade(Theme.primary, 0.25)
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.fade(Theme.primary, Theme.dark ? 0.22 : 0.10) }
            GradientStop { position: 1; color: Theme.fade(Theme.primary, Theme.dark ? 0.08 : 0.03) }
        }

        RowLayout {
            id: row
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                      leftMargin: 14; rightMargin: 4 }
            spacing: 14

            Rectangle {
                implicitWidth: 42
                implicitHeight: 42
                radius: 12
                color: Theme.primary
                MaterialIcon { anchors.centerIn: parent; name: "person_add"; size: 22; color: "white" }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("invite_card_title", Texts.language)
                    wrapMode: Text.WordWrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 15 * Theme.textScale
                    font.weight: Font.Bold
                    color: Theme.onSurface
                }
                PlainLabel {
                    Layout.fillWidth: true
                    text: Texts.tr("invite_card_subtitle", Texts.language)
                    wrapMode: Text.WordWrap
                    font.family: Theme.fontFamily
                    font.pixelSize: 13 * Theme.textScale
                    color: Theme.onSurfaceVariant
                }
            }
            Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: 14
                color: Theme.fade(Theme.primary, 0.14)
                MaterialIcon { anchors.centerIn: parent; name: "arrow_forward"; size: 16; color: Theme.primary }
            }
            ToolButton {
                objectName: "inviteBannerClose"
                implicitWidth: 36
                implicitHeight: 36
                PlainToolTip { text: Texts.tr("close", Texts.language); delay: 400 }
                Accessible.name: Texts.tr("close", Texts.language)
                contentItem: MaterialIcon { name: "close"; size: 18; color: Theme.onSurfaceVariant }
                onClicked: banner.dismissed()
            }
        }
    }
}
