pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A page body of sections the user arranges: the header first, then (once the stored layout is
// read) the edit bar and either the visible sections, each under its header, or the edit list.
// `sections` are the shown ones {id, title, icon, color1, color2, level, help, subtitle};
// `editRows` every id of the order; `body` is made for each shown section with its `sectionId`.
ColumnLayout {
    id: root

    required property SectionLayoutModel layout
    property var sections: []
    property var editRows: []
    property Component header: null
    property Component body: null

    objectName: "reorderableSections"
    spacing: 0

    Loader {
        objectName: "sectionsHeader"
        Layout.fillWidth: true
        active: root.header !== null
        sourceComponent: root.header
    }

    RowLayout {
        objectName: "sectionsEditBar"
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: root.layout.loaded
        spacing: 8

        Button {
            objectName: "sectionsReset"
            visible: root.layout.editing
            flat: true
            icon.source: ""
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon { name: "restart_alt"; size: 18; color: Theme.error }
                Label {
                    text: Texts.tr("sections_reset", Texts.language)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.weight: Font.Medium
                    color: Theme.error
                }
            }
            onClicked: root.layout.reset()
        }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "sectionsEdit"
            visible: !root.layout.editing
            ToolTip.text: Texts.tr("tooltip_edit_sections", Texts.language)
            ToolTip.visible: hovered
            Accessible.name: ToolTip.text
            contentItem: MaterialIcon { name: "edit"; color: Theme.onSurfaceVariant }
            onClicked: root.layout.editing = true
        }
        Button {
            objectName: "sectionsDone"
            visible: root.layout.editing
            highlighted: true
            icon.source: ""
            contentItem: RowLayout {
                spacing: 6
                MaterialIcon { name: "check"; size: 18; color: Theme.onPrimary }
                Label {
                    text: Texts.tr("sections_edit_done", Texts.language)
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.weight: Font.Medium
                    color: Theme.onPrimary
                }
            }
            onClicked: root.layout.editing = false
        }
    }

    IdEditList {
        objectName: "sectionEditList"
        Layout.fillWidth: true
        Layout.topMargin: 12
        visible: root.layout.loaded && root.layout.editing
        rows: visible ? root.editRows : []
        onMoveRequested: (from, to) => root.layout.move(from, to)
        onToggleRequested: id => root.layout.toggle(id)
    }

    Repeater {
        model: root.layout.loaded && !root.layout.editing ? root.sections : []
        // A positioner, not a layout, holds a section: it follows the wrapped subtitle's height
        // at once, where a nested layout kept the height it first measured at a narrow width.
        delegate: Column {
            id: section

            required property var modelData
            required property int index

            objectName: "section_" + modelData.id
            Layout.fillWidth: true
            Layout.topMargin: index === 0 ? 12 : 32
            spacing: 12

            RowLayout {
                width: parent.width
                spacing: 12
                DiagonalGradient {
                    width: 32
                    height: 32
                    radius: 8
                    startColor: section.modelData.color1
                    endColor: section.modelData.color2
                    toRightMiddle: section.modelData.level === true
                    Accessible.ignored: true
                    MaterialIcon {
                        anchors.centerIn: parent
                        name: section.modelData.icon
                        size: 18
                        color: "white"
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: section.modelData.title
                    textFormat: Text.PlainText
                    // A long heading beside the section's buttons takes a second line.
                    wrapMode: Text.WordWrap
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.text.titleLarge.font.pixelSize
                    font.bold: true
                    color: Theme.onSurface
                    Accessible.role: Accessible.Heading
                }
                ToolButton {
                    objectName: "sectionHelp"
                    visible: section.modelData.help.length > 0
                    implicitWidth: 32
                    implicitHeight: 32
                    Accessible.name: section.modelData.help
                    contentItem: MaterialIcon {
                        name: "info_outline"
                        size: 18
                        color: Theme.fade(Theme.onSurface, 0.4)
                    }
                    onClicked: helpTip.visible = !helpTip.visible
                    ToolTip {
                        id: helpTip
                        timeout: 6000
                        contentItem: Label {
                            text: section.modelData.help
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "white"
                            font.family: Theme.fontFamily
                        }
                        background: Rectangle { radius: 8; color: "#1E293B" }
                        width: Math.min(320, root.width - 32)
                    }
                }
            }
            Label {
                x: 44
                width: parent.width - 44
                visible: section.modelData.subtitle.length > 0
                // 6 nearer to the title than the other gaps.
                topPadding: -6
                text: section.modelData.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.text.bodySmall.font
                color: Theme.onSurfaceVariant
            }
            Loader {
                width: parent.width
                sourceComponent: root.body
                onLoaded: item.sectionId = section.modelData.id
            }
        }
    }
}
