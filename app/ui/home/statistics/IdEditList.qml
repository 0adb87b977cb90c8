import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The edit list of a page's sections or cards: one row per id, hidden ones included, dragged by
// its handle at once (no long press) or moved with the arrow keys, with an eye that hides or shows
// it. A hidden row is drawn at 40 %; the dragged row is lifted. Rows are {id, title, icon, color1,
// color2, hidden, offered}; a row that is not offered takes no room.
ColumnLayout {
    id: list

    property var rows: []
    // Icons on their section's gradient square (sections) or plain in their colour (cards).
    property bool gradientIcons: true
    // `to` counts before the moved row is taken out, as SectionLayoutModel.move takes it.
    signal moveRequested(int from, int to)
    signal toggleRequested(string id)

    // The row that had the keyboard: it keeps it when the rows come back in their new order.
    property string focusId
    readonly property real rowHeight: 60
    readonly property real gap: 8
    readonly property var offsets: {
        const out = []
        let y = 0
        for (let i = 0; i < rows.length; ++i) {
            out.push(y)
            if (rows[i].offered !== false)
                y += rowHeight + gap
        }
        out.push(y)
        return out
    }

    // The index of the nearest shown row before (step -1) or after (step 1) `index`; -1 for none.
    function shownNear(index, step) {
        for (let i = index + step; i >= 0 && i < rows.length; i += step) {
            if (rows[i].offered !== false)
                return i
        }
        return -1
    }

    spacing: 10

    Label {
        Layout.fillWidth: true
        text: Texts.tr("sections_drag_hint", Texts.language)
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: Theme.fontFamily
        font.pixelSize: 12 * Theme.textScale
        color: Theme.onSurfaceVariant
    }

    Item {
        id: area
        Layout.fillWidth: true
        implicitHeight: Math.max(0, list.offsets[list.rows.length] - list.gap)

        Repeater {
            model: list.rows
            delegate: Item {
                id: row

                required property var modelData
                required property int index
                readonly property bool shown: modelData.offered !== false
                readonly property bool dragging: handle.drag.active
                property real lift: dragging ? 6 : 0

                objectName: "editRow_" + modelData.id
                width: area.width
                height: shown ? list.rowHeight : 0
                visible: shown
                // 0 while the rows are being replaced: the offsets may already count fewer rows.
                y: list.offsets[index] ?? 0
                z: dragging ? 2 : 1
                opacity: modelData.hidden ? 0.4 : 1
                activeFocusOnTab: shown
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.title || modelData.id

                Behavior on lift { NumberAnimation { duration: 150 } }
                Behavior on y { enabled: !row.dragging; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

                // Past the next shown row: rows that take no room are stepped over.
                Keys.onUpPressed: {
                    const to = list.shownNear(index, -1)
                    if (to >= 0) {
                        list.focusId = modelData.id
                        list.moveRequested(index, to)
                    }
                }
                Keys.onDownPressed: {
                    const to = list.shownNear(index, 1)
                    if (to >= 0) {
                        list.focusId = modelData.id
                        list.moveRequested(index, to + 1)
                    }
                }
                Component.onCompleted: if (modelData.id === list.focusId) forceActiveFocus()

                ThemeShadow {
                    anchors.fill: card
                    cornerRadius: 10
                    kind: "elevatedShadow"
                    opacity: row.lift / 6
                }
                Rectangle {
                    id: card
                    anchors.fill: parent
                    radius: 10
                    color: Theme.dark ? Theme.surfaceVariant : Theme.fade(Theme.surfaceVariant, 0.45)
                    border.width: row.activeFocus ? 2 : 0
                    border.color: Theme.primary
                }
                RowLayout {
                    anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
                    spacing: 10

                    MaterialIcon {
                        objectName: "dragHandle"
                        Layout.preferredWidth: 36
                        Layout.fillHeight: true
                        name: "drag_handle"
                        size: 22
                        color: Theme.onSurfaceVariant
                        Accessible.name: Texts.tr("sections_drag_hint", Texts.language)
                        MouseArea {
                            id: handle
                            anchors.fill: parent
                            cursorShape: Qt.SizeVerCursor
                            drag.target: row
                            drag.axis: Drag.YAxis
                            drag.threshold: 0
                            drag.minimumY: 0
                            drag.maximumY: area.height - row.height
                            onPressed: row.forceActiveFocus()
                            onReleased: {
                                // Dropped after the last shown row whose middle lies above the
                                // dragged row's middle.
                                const centre = row.y + row.height / 2
                                let lastAbove = -1
                                for (let i = 0; i < list.rows.length; ++i) {
                                    if (i !== row.index && list.rows[i].offered !== false
                                            && list.offsets[i] + list.rowHeight / 2 < centre)
                                        lastAbove = i
                                }
                                const target = lastAbove + 1
                                row.y = Qt.binding(() => list.offsets[row.index] ?? 0)
                                if (target !== row.index && target !== row.index + 1)
                                    list.moveRequested(row.index, target)
                            }
                        }
                    }
                    Loader {
                        Layout.alignment: Qt.AlignVCenter
                        sourceComponent: list.gradientIcons ? gradientIcon : plainIcon
                        Component {
                            id: gradientIcon
                            GradientIconBox {
                                width: 28
                                height: 28
                                iconSize: 16
                                icon: row.modelData.icon || "help"
                                startColor: row.modelData.color1 || "#9E9E9E"
                                endColor: row.modelData.color2 || "#9E9E9E"
                            }
                        }
                        Component {
                            id: plainIcon
                            MaterialIcon {
                                readonly property color accent:
                                    row.modelData.color1 || Theme.onSurfaceVariant
                                name: row.modelData.icon || "help"
                                size: 22
                                // A dark accent is lightened on a dark theme, as on the cards.
                                color: Theme.ink(accent)
                            }
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.title || row.modelData.id
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Theme.text.titleSmall.font
                            color: Theme.onSurface
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: list.gradientIcons && row.modelData.hidden === true
                            text: Texts.tr("sections_hidden", Texts.language)
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12 * Theme.textScale
                            font.italic: true
                            color: Theme.onSurfaceVariant
                        }
                    }
                    ToolButton {
                        objectName: "toggle_" + row.modelData.id
                        PlainToolTip { text: Texts.tr("tooltip_toggle_section", Texts.language) }
                        Accessible.name: Texts.tr("tooltip_toggle_section", Texts.language)
                        contentItem: MaterialIcon {
                            name: row.modelData.hidden ? "visibility_off" : "visibility"
                            color: row.modelData.hidden ? Theme.onSurfaceVariant : Theme.primary
                        }
                        onClicked: list.toggleRequested(row.modelData.id)
                    }
                }
            }
        }
    }
}
