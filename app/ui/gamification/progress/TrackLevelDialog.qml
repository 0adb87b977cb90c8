pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The levels of one track: its current count and the six tiers with their thresholds, reached
// ones checked, the track's own level in bold. Only informs; `close` shuts it.
Dialog {
    id: dialog

    // The controller's levelInfo: {name, color, icon, current, rows: [{text, reached, current}]}
    property var info: ({})
    readonly property color tint: info.color !== undefined ? info.color : Theme.primary

    function show(levelInfo) {
        info = levelInfo
        open()
    }

    objectName: "trackLevelDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 380, 400)
    modal: true
    padding: 24
    topPadding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }

    background: Rectangle {
        radius: 20
        color: Theme.surface
    }

    header: RowLayout {
        spacing: 10
        Item { implicitWidth: 14 }
        MaterialIcon {
            Layout.topMargin: 22
            name: dialog.info.icon || ""
            size: 28
            color: dialog.tint
        }
        Text {
            Layout.topMargin: 22
            Layout.fillWidth: true
            text: dialog.info.name || ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 20 * Theme.textScale
            font.weight: Font.Bold
            color: dialog.tint
            elide: Text.ElideRight
        }
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            Layout.fillWidth: true
            text: Texts.tr("badge_progress_info", Texts.language)
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 44
            radius: 12
            color: Theme.fade(dialog.tint, 0.1)
            border.width: 1
            border.color: Theme.fade(dialog.tint, 0.25)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                MaterialIcon { name: "star"; size: 20; color: dialog.tint }
                Text {
                    // The colon as the language writes it; the level follows in its own colour.
                    text: Texts.labelled(Texts.tr("current", Texts.language), "", Texts.language)
                    textFormat: Text.PlainText
                    font: Theme.text.bodyMedium.font
                    color: Theme.onSurface
                }
                Text {
                    objectName: "levelDialogCurrent"
                    Layout.fillWidth: true
                    text: dialog.info.current || ""
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 16 * Theme.textScale
                    font.weight: Font.Bold
                    color: dialog.tint
                }
            }
        }
        Text {
            Layout.topMargin: 4
            text: Texts.tr("badge_levels_title", Texts.language)
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 15 * Theme.textScale
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Repeater {
            model: dialog.info.rows || []
            delegate: TrackLevelRow {
                required property var modelData
                required property int index
                objectName: "levelRow_" + index
                Layout.fillWidth: true
                tier: modelData
                tint: dialog.tint
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 12
        ThemedButton {
            objectName: "levelDialogClose"
            kind: "text"
            ink: dialog.tint
            text: Texts.tr("close", Texts.language)
            onClicked: dialog.close()
        }
    }
}
