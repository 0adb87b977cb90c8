import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The check code both installations show once one used the other's code: the user compares the
// two screens and confirms, or turns the pairing down. Without a code there is nothing to
// compare, and "confirm" stays off.
ColumnLayout {
    id: panel

    property string code
    property string instruction
    property string rejectLabel
    property bool busy
    property bool canConfirm: code.length > 0 && !busy
    signal confirmed()
    signal rejected()

    spacing: 16

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 72
        implicitHeight: 72
        radius: 36
        color: Theme.fade(Theme.tertiary, 0.14)
        Accessible.ignored: true
        MaterialIcon { anchors.centerIn: parent; name: "verified_user"; size: 36; color: Theme.tertiary }
    }
    PlainLabel {
        Layout.fillWidth: true
        text: Texts.tr("pairing_check_title", Texts.language)
        horizontalAlignment: Text.AlignHCenter
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    PlainLabel {
        objectName: "pairingCheckInstruction"
        Layout.fillWidth: true
        text: panel.instruction
        horizontalAlignment: Text.AlignHCenter
        font: Theme.text.bodyMedium.font
        color: Theme.onSurfaceVariant
        wrapMode: Text.WordWrap
    }
    PairingCodeSlots {
        objectName: "pairingCheckCode"
        Layout.alignment: Qt.AlignHCenter
        code: panel.code
        fill: Theme.fade(Theme.tertiary, 0.10)
        accessibleLabel: Texts.labelled(Texts.tr("pairing_check_title", Texts.language),
                                         panel.code.replace(/ /g, "").split("").join(" "), Texts.language)
    }
    ThemedButton {
        objectName: "pairingConfirmCheck"
        Layout.fillWidth: true
        Layout.topMargin: 8
        enabled: panel.canConfirm && panel.code.length > 0
        iconName: "check"
        text: Texts.tr("confirm", Texts.language)
        onClicked: panel.confirmed()
    }
    ThemedButton {
        objectName: "pairingRejectCheck"
        Layout.fillWidth: true
        kind: "outlined"
        enabled: !panel.busy
        text: panel.rejectLabel
        onClicked: panel.rejected()
    }
    BusyIndicator {
        Layout.alignment: Qt.AlignHCenter
        visible: panel.busy
        running: visible
    }
}
