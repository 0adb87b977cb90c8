pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Chooses one quick action among `actions` ({id, labelKey, icon, color} maps); the current one
// is bold with a check mark. Ends with the chosen id, or undefined.
Dialog {
    id: dialog

    property var actions: []
    property string currentId
    property var outcome: undefined

    signal finished(var value)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 360, 380)
    modal: true
    title: Texts.tr("quick_action_choose", Texts.language)
    onAboutToShow: outcome = undefined
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 8
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
        wrapMode: Text.WordWrap
    }

    contentItem: ColumnLayout {
        spacing: 0
        Repeater {
            model: dialog.actions
            delegate: ItemDelegate {
                id: row
                required property var modelData
                readonly property bool current: modelData.id === dialog.currentId
                objectName: "pickAction_" + modelData.id
                Layout.fillWidth: true
                onClicked: {
                    dialog.outcome = modelData.id
                    dialog.close()
                }
                contentItem: RowLayout {
                    spacing: 16
                    MaterialIcon { name: row.modelData.icon; size: 24; color: row.modelData.color }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(row.modelData.labelKey, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.bold: row.current
                        color: Theme.onSurface
                        elide: Text.ElideRight
                    }
                    MaterialIcon {
                        visible: row.current
                        name: "check"
                        size: 20
                        color: row.modelData.color
                    }
                }
            }
        }
    }
    footer: Item { implicitHeight: 12 }
}
