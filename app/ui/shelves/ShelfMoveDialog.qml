pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// Where a shelf goes: the root level or one of the candidate shelves (by full path), in a list
// that scrolls when long. Ends with the choice (0: root level, i: the i-th candidate) or
// nothing; it always opens on the root level.
Dialog {
    id: dialog

    property string movingLine
    // [{path, hasChildren}]
    property var candidates: []
    property int choice: 0
    property var outcome: undefined

    signal finished(var value)

    objectName: "shelfMoveDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 32 : 400, 460)
    modal: true
    title: Texts.tr("move_shelf", Texts.language)
    onAboutToShow: {
        outcome = undefined
        choice = 0
    }
    onClosed: finished(outcome)

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle { radius: 20; color: Theme.surface }
    header: PlainLabel {
        text: dialog.title
        padding: 24
        bottomPadding: 0
        font: Theme.text.titleLarge.font
        color: Theme.onSurface
    }

    contentItem: ColumnLayout {
        spacing: 8
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.movingLine
            font: Theme.text.titleSmall.font
            color: Theme.onSurface
            elide: Text.ElideRight
        }
        PlainLabel {
            Layout.fillWidth: true
            text: Texts.tr("select_new_parent", Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
        ListView {
            id: list
            objectName: "moveCandidates"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight,
                                             dialog.parent ? dialog.parent.height * 0.5 : 320)
            clip: true
            model: [{ "path": Texts.tr("root_level", Texts.language), "root": true }]
                   .concat(dialog.candidates)
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "moveCandidate" + index
                width: ListView.view.width
                onClicked: dialog.choice = index
                contentItem: RowLayout {
                    spacing: 10
                    RadioButton {
                        checked: dialog.choice === row.index
                        onClicked: dialog.choice = row.index
                        padding: 0
                    }
                    MaterialIcon {
                        name: row.modelData.root === true ? "home"
                              : row.modelData.hasChildren ? "folder" : "label"
                        size: 20
                        color: Theme.primary
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: row.modelData.path
                        elide: Text.ElideMiddle
                        font: Theme.text.bodyMedium.font
                        color: Theme.onSurface
                    }
                }
            }
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        background: null
        padding: 16
        ThemedButton {
            objectName: "shelfMoveCancel"
            kind: "text"
            text: Texts.tr("cancel", Texts.language)
            onClicked: dialog.close()
        }
        ThemedButton {
            objectName: "shelfMoveConfirm"
            text: Texts.tr("move", Texts.language)
            onClicked: {
                dialog.outcome = dialog.choice
                dialog.close()
            }
        }
    }
}
