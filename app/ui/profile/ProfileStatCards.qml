pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// The summary section: the visible cards two to a row, then the pencil (the cards' own edit
// list) and the way to the full statistics; in edit mode the list of the cards with reset and
// done.
ColumnLayout {
    id: cards

    required property ProfileController controller
    readonly property var shown: controller ? controller.statCards : []

    objectName: "profileStatCards"
    spacing: 10

    GridLayout {
        id: grid
        objectName: "profileCardGrid"
        Layout.fillWidth: true
        visible: !cards.controller.statEditMode
        columns: 2
        columnSpacing: 10
        rowSpacing: 10
        // Once one label takes two lines every label keeps room for two, so that the figures
        // of a row stand level.
        readonly property bool anyLabelWraps: {
            for (let i = 0; i < miniCards.count; ++i) {
                const mini = miniCards.itemAt(i)
                if (mini && mini.labelWraps)
                    return true
            }
            return false
        }
        Repeater {
            id: miniCards
            model: cards.shown
            delegate: Rectangle {
                id: mini
                required property var modelData
                readonly property bool labelWraps: miniLabel.lineCount > 1
                objectName: "profileCard_" + modelData.id
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: 76
                radius: 14
                color: Theme.fade(modelData.color, Theme.dark ? 0.16 : 0.08)
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.labelled(modelData.label, modelData.value, Texts.language)
                RowLayout {
                    anchors { fill: parent; leftMargin: 14; rightMargin: 12 }
                    spacing: 12
                    MaterialIcon {
                        name: mini.modelData.icon
                        size: 26
                        color: Theme.dark ? Qt.lighter(mini.modelData.color, 1.4) : mini.modelData.color
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        PlainLabel {
                            objectName: "profileCardValue"
                            Layout.fillWidth: true
                            text: mini.modelData.value
                            // A long figure (an amount with its currency) gets smaller before
                            // it is cut.
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 14
                            elide: Text.ElideRight
                            font: Theme.text.titleLarge.font
                            color: Theme.onSurface
                        }
                        PlainLabel {
                            id: miniLabel
                            Layout.fillWidth: true
                            Layout.preferredHeight: grid.anyLabelWraps
                                                    ? Math.ceil(2 * Math.max(miniLines.lineSpacing,
                                                                             miniLines.height)) + 2
                                                    : -1
                            verticalAlignment: Text.AlignTop
                            text: mini.modelData.label
                            // Half a narrow window: the label takes a second line.
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: Theme.text.bodySmall.font
                            color: Theme.onSurfaceVariant
                        }
                        FontMetrics {
                            id: miniLines
                            font: miniLabel.font
                        }
                    }
                }
            }
        }
        // An odd last card keeps the other half of its row empty.
        Item {
            visible: cards.shown.length % 2 === 1
            Layout.fillWidth: true
            Layout.preferredWidth: 1
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !cards.controller.statEditMode
        ToolButton {
            objectName: "profileEditCards"
            PlainToolTip { text: Texts.tr("tooltip_edit_sections", Texts.language) }
            Accessible.name: Texts.tr("tooltip_edit_sections", Texts.language)
            contentItem: MaterialIcon { name: "edit"; size: 20; color: Theme.onSurfaceVariant }
            onClicked: cards.controller.setStatEditMode(true)
        }
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "profileSeeMoreStats"
            kind: "text"
            iconName: "arrow_forward"
            text: Texts.tr("see_more_stats", Texts.language)
            onClicked: cards.controller.seeMoreStats()
        }
    }

    PlainLabel {
        Layout.fillWidth: true
        visible: cards.controller.statEditMode
        text: Texts.tr("sections_drag_hint", Texts.language)
        wrapMode: Text.WordWrap
        font: Theme.text.bodySmall.font
        color: Theme.onSurfaceVariant
    }
    IdEditList {
        objectName: "profileCardEditList"
        Layout.fillWidth: true
        visible: cards.controller.statEditMode
        rows: visible ? cards.controller.statEditRows : []
        gradientIcons: false
        onMoveRequested: (from, to) => cards.controller.moveStatCard(from, to)
        onToggleRequested: id => cards.controller.toggleStatCard(id)
    }
    RowLayout {
        Layout.fillWidth: true
        visible: cards.controller.statEditMode
        spacing: 8
        Item { Layout.fillWidth: true }
        ThemedButton {
            objectName: "profileCardsReset"
            kind: "text"
            text: Texts.tr("reset", Texts.language)
            onClicked: cards.controller.resetStatCards()
        }
        ThemedButton {
            objectName: "profileCardsDone"
            text: Texts.tr("done", Texts.language)
            onClicked: cards.controller.setStatEditMode(false)
        }
    }
}
