pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The add form's title field: what the user types is completed from the online catalogues, each
// result with its cover tile, catalogue badge, author, publisher and language; a search icon at
// its end turns into a spinner while a search waits.
Item {
    id: box

    required property AddBookController controller
    readonly property TitleCompletion completion: controller ? controller.titleCompletion : null

    implicitHeight: field.implicitHeight

    FormTextField {
        id: field
        objectName: "titleField"
        width: box.width
        placeholderText: Texts.tr("enter_book_title", Texts.language)
        text: box.controller.title
        error: box.controller.titleError
        onEdited: value => box.controller.title = value

        Item {
            implicitWidth: 32
            implicitHeight: 32
            BusyIndicator {
                objectName: "titleSearching"
                anchors.centerIn: parent
                width: 20
                height: 20
                padding: 0
                visible: box.completion !== null && box.completion.searching
                running: visible
            }
            MaterialIcon {
                anchors.centerIn: parent
                visible: box.completion === null || !box.completion.searching
                name: "search"
                size: 20
                color: Theme.onSurfaceVariant
            }
        }
    }

    Connections {
        target: box.completion
        function onOptionsChanged() {
            if (box.completion.options.length > 0)
                options.open()
            else
                options.close()
        }
    }

    Popup {
        id: options
        objectName: "titleOptions"
        y: 54
        width: box.width
        height: list.contentHeight + topPadding + bottomPadding
        padding: 4
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        background: Rectangle {
            radius: 10
            color: Theme.surface
            border.width: 1
            border.color: Theme.outlineVariant
            layer.enabled: true
        }

        ListView {
            id: list
            anchors.fill: parent
            interactive: false
            model: box.completion ? box.completion.options : []
            delegate: ItemDelegate {
                id: row

                required property var modelData
                required property int index

                objectName: "titleOption" + index
                width: list.width
                height: 72
                hoverEnabled: true
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: {
                    options.close()
                    box.controller.chooseTitleOption(index)
                }

                contentItem: RowLayout {
                    spacing: 12
                    EditionCoverTile {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 60
                        tile: row.modelData.tile
                        radius: 4
                        badgeFontSize: 9
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainLabel {
                            Layout.fillWidth: true
                            text: row.modelData.title
                            font.pixelSize: 14
                            font.bold: true
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: row.modelData.detail
                            font.pixelSize: 12
                            color: Theme.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }
}
