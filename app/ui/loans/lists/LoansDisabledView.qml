import QtQuick
import QtQuick.Layouts
import Vellumora.Ui

// What the loans page shows while lending, borrowing and the network requests are all switched
// off: the exchange sign, why the page is empty, and the way to the settings.
Item {
    id: view

    signal openSettings()

    objectName: "loansDisabled"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 0

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 112
            height: 112
            radius: 56
            color: Theme.fade(Theme.onSurface, 0.06)
            MaterialIcon {
                anchors.centerIn: parent
                name: "swap_horiz"
                size: 64
                color: Theme.fade(Theme.onSurface, 0.35)
            }
        }
        PlainLabel {
            objectName: "loansDisabledTitle"
            Layout.fillWidth: true
            Layout.topMargin: 24
            text: Texts.tr("loans_disabled_title", Texts.language)
            font: Theme.text.titleLarge.font
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        PlainLabel {
            Layout.fillWidth: true
            Layout.topMargin: 12
            text: Texts.tr("loans_disabled_body", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            lineHeight: 1.4
            color: Theme.fade(Theme.onSurface, 0.6)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        ThemedButton {
            objectName: "loansDisabledOpenSettings"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 28
            iconName: "settings"
            text: Texts.tr("loans_disabled_open_settings", Texts.language)
            onClicked: view.openSettings()
        }
    }
}
