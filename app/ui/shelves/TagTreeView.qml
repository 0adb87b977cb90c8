pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The shelves as an indented tree (or a flat list) with each shelf's own book count and a
// selection mark; the search text is highlighted in the names. Rows come from the model.
Item {
    id: view

    property TagTreeModel model: null
    readonly property string emptyKey: model ? model.emptyKey : "no_shelves_yet"

    objectName: "tagTreeView"

    ListView {
        id: list
        objectName: "tagTreeList"
        anchors.fill: parent
        clip: true
        visible: view.emptyKey.length === 0
        model: view.model
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: TagTreeRow {
            width: list.width
            onTapped: view.model.activate(index)
            onExpanderTapped: view.model.toggleExpansion(tagId)
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !list.visible
        spacing: 8
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: view.emptyKey === "no_shelves_match"
            name: "search_off"
            size: 40
            color: Theme.fade(Theme.onSurfaceVariant, 0.6)
        }
        PlainLabel {
            objectName: "tagTreeEmpty"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: Texts.tr(view.emptyKey, Texts.language)
            font: Theme.text.bodyMedium.font
            color: Theme.onSurfaceVariant
            wrapMode: Text.WordWrap
        }
    }
}
