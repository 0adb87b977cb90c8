pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// One help text with optional tips and a link to the help page. Ends with the help page's
// location when the link is followed ("/help", or "/help?topic=<id>"), else with none.
BottomSheet {
    id: sheet

    property string titleKey
    property string contentKey
    property var tips: []
    property string topicId
    property bool showSeeMoreLink: true

    objectName: "contextualHelpSheet"

    ColumnLayout {
        width: sheet.width
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 8
            spacing: 12
            // Top-aligned: the row is first laid out while the sheet has no width, and a title
            // wrapped at that width would leave centred neighbours far below it.
            Rectangle {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 6
                implicitWidth: 36
                implicitHeight: 36
                radius: 10
                color: Theme.fade("#2196F3", Theme.dark ? 0.25 : 0.12)
                MaterialIcon { anchors.centerIn: parent; name: "help_outline"; size: 22; color: "#2196F3" }
            }
            PlainLabel {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 12
                text: Texts.tr(sheet.titleKey, Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.bold: true
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
            ToolButton {
                objectName: "contextualHelpClose"
                Layout.alignment: Qt.AlignTop
                PlainToolTip { text: Texts.tr("close", Texts.language) }
                Accessible.name: Texts.tr("close", Texts.language)
                contentItem: MaterialIcon { name: "close"; color: Theme.onSurfaceVariant }
                onClicked: sheet.close()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            implicitHeight: content.implicitHeight + 28
            radius: 12
            color: Theme.surface
            border.width: 1
            border.color: Theme.outlineVariant
            PlainLabel {
                id: content
                objectName: "contextualHelpContent"
                anchors { fill: parent; margins: 14 }
                text: Texts.tr(sheet.contentKey, Texts.language)
                font.family: Theme.fontFamily
                font.pixelSize: 14
                lineHeight: 1.5
                color: Theme.onSurface
                wrapMode: Text.WordWrap
            }
        }

        PlainLabel {
            Layout.leftMargin: 16
            visible: sheet.tips && sheet.tips.length > 0
            text: Texts.tr("help_tips_title", Texts.language)
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.onSurface
        }
        Repeater {
            model: sheet.tips || []
            delegate: RowLayout {
                id: tipRow
                required property var modelData
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 12
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 32
                    implicitHeight: 32
                    radius: 8
                    color: Theme.fade(tipRow.modelData.color, Theme.dark ? 0.2 : 0.1)
                    MaterialIcon { anchors.centerIn: parent; name: tipRow.modelData.icon; size: 18
                                   color: tipRow.modelData.color }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(tipRow.modelData.titleKey, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.onSurface
                        wrapMode: Text.WordWrap
                    }
                    PlainLabel {
                        Layout.fillWidth: true
                        text: Texts.tr(tipRow.modelData.descriptionKey, Texts.language)
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: Theme.onSurfaceVariant
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        Button {
            objectName: "helpSeeAllLink"
            Layout.alignment: Qt.AlignRight
            Layout.rightMargin: 12
            visible: sheet.showSeeMoreLink
            flat: true
            onClicked: sheet.finish(sheet.topicId.length > 0 ? "/help?topic=" + sheet.topicId : "/help")
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon { name: "help_outline"; size: 16; color: Theme.primary }
                PlainLabel {
                    text: Texts.tr("help_see_all", Texts.language)
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Theme.primary
                }
            }
        }
        Item { Layout.preferredHeight: 4 }
    }
}
