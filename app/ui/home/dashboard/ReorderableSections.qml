pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A page body of sections the user arranges: the header first, then (once the stored layout is
// read) the edit bar and either the visible sections, each under its header, or the edit list.
// `sections` are the shown ones {id, title, icon, color1, color2, level, help, subtitle};
// `editRows` every id of the order; `body` is made for each shown section with its `sectionId`.
// With `gradual`, a list of sections that replaces none on screen (the first one, the one shown
// when editing ends) is built a piece per turn of the event loop, from the top (a section's
// heading, then its body): a page of many heavy sections never holds the interface still while
// it is built, and as each piece appears below those already there, nothing on screen moves. A list that replaces shown
// sections is built at once, so that none of them vanishes for a moment.
ColumnLayout {
    id: root

    required property SectionLayoutModel layout
    property var sections: []
    property var editRows: []
    property Component header: null
    property Component body: null
    property bool gradual: false
    // Every shown section is built (tests and benchmarks wait for it).
    readonly property bool complete: !gradual || built >= 2 * shownSections.count
    // The sections to show now, and those given to the repeater: the build restarts from the top
    // before a list that replaces nothing reaches it.
    readonly property var offered: layout.loaded && !layout.editing ? sections : []
    property var shown: []
    // How many pieces of the shown sections exist, with `gradual`: two a section.
    property int built: 0

    function showOffered() {
        if (shown.length === 0)
            built = 0
        shown = offered
    }
    onOfferedChanged: showOffered()
    Component.onCompleted: showOffered()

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
            PlainToolTip { text: Texts.tr("tooltip_edit_sections", Texts.language) }
            Accessible.name: Texts.tr("tooltip_edit_sections", Texts.language)
            contentItem: MaterialIcon { name: "edit"; color: Theme.onSurfaceVariant }
            onClicked: root.layout.editing = true
        }
        ThemedButton {
            objectName: "sectionsDone"
            visible: root.layout.editing
            text: Texts.tr("sections_edit_done", Texts.language)
            iconName: "check"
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

    Timer {
        interval: 1
        repeat: true
        running: !root.complete
        onTriggered: root.built += 1
    }

    Repeater {
        id: shownSections
        model: root.shown
        // A positioner, not a layout, holds a section: it follows the wrapped subtitle's height
        // at once, where a nested layout kept the height it first measured at a narrow width.
        // Until it is built, a section is an empty positioner that takes no room.
        delegate: Column {
            id: slot

            required property var modelData
            required property int index
            readonly property bool built: !root.gradual || 2 * index < root.built
            readonly property bool bodyBuilt: !root.gradual || 2 * index + 1 < root.built

            objectName: "section_" + modelData.id
            Layout.fillWidth: true
            Layout.topMargin: index === 0 ? 12 : 32
            visible: built

            Repeater {
                model: slot.built ? 1 : 0
                delegate: Column {
                    id: section

                    readonly property var modelData: slot.modelData

                    width: slot.width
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
                                    wrapMode: Text.WordWrap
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
                        wrapMode: Text.WordWrap
                        font: Theme.text.bodySmall.font
                        color: Theme.onSurfaceVariant
                    }
                    Loader {
                        width: parent.width
                        active: slot.bodyBuilt
                        sourceComponent: root.body
                        onLoaded: item.sectionId = section.modelData.id
                    }
                }
            }
        }
    }
}
