import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// What a page shows when it has nothing to show (nothing to list, a switched-off feature, a
// failed load): an icon in a tinted circle, a title, a message and up to two steps out of it.
// Every page uses this one block. The filled button shows only when both a label and a handler
// are given (`onAction`, or `actionTriggered` with `actionEnabled`); the outlined one likewise.
ColumnLayout {
    id: state

    property string title
    property string message
    property string icon: "inbox"
    property string actionLabel
    property var onAction: null
    // For views that answer with a signal handler rather than a function.
    property bool actionEnabled: false
    // The button's icon; empty shows a plus before the label.
    property string actionIcon
    property string titleObjectName: "emptyStateTitle"
    property string actionObjectName: "emptyStateAction"
    property string secondaryLabel
    property string secondaryIcon
    property var onSecondary: null
    property bool secondaryEnabled: false
    property string secondaryObjectName: "emptyStateSecondaryAction"
    property color accentColor: Theme.primary
    // A smaller icon and gaps, for a state that shares the window with banners above it.
    property bool compact: false
    // The icon's own size and colour where a page sets them (by default the accent's ink).
    property real iconSize: compact ? 40 : 64
    property color iconColor: ink
    // What the title and icon read in: the accent, darkened or lightened where it would not
    // stand out from the page.
    readonly property color ink: Theme.ink(accentColor)

    signal actionTriggered()
    signal secondaryTriggered()

    spacing: 0
    width: Math.min(parent ? parent.width - 48 : 420, 420)

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: state.compact ? 72 : 112
        implicitHeight: implicitWidth
        radius: implicitWidth / 2
        color: Theme.fade(state.accentColor, 0.10)
        MaterialIcon {
            anchors.centerIn: parent
            name: state.icon
            size: state.iconSize
            color: state.iconColor
            Accessible.ignored: true
        }
    }
    PlainLabel {
        objectName: state.titleObjectName
        Layout.fillWidth: true
        Layout.topMargin: state.compact ? 14 : 24
        visible: text.length > 0
        text: state.title
        font.family: Theme.text.headlineMedium.font.family
        font.pixelSize: 24 * Theme.textScale
        font.weight: Font.Bold
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    PlainLabel {
        objectName: "emptyStateMessage"
        Layout.fillWidth: true
        Layout.topMargin: state.compact && state.title.length === 0 ? 14 : 12
        visible: text.length > 0
        text: state.message
        font.family: Theme.fontFamily
        font.pixelSize: 16 * Theme.textScale
        lineHeight: 1.5
        color: Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
    Button {
        id: actionButton
        objectName: state.actionObjectName
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: state.width
        Layout.topMargin: 28
        visible: state.actionLabel.length > 0
                 && (typeof state.onAction === "function" || state.actionEnabled)
        highlighted: true
        text: state.actionLabel
        font.family: Theme.fontFamily
        font.pixelSize: 16
        font.bold: true
        leftPadding: 20
        rightPadding: 20
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon {
                name: state.actionIcon.length > 0 ? state.actionIcon : "add"
                size: 20
                color: actionLabelText.color
            }
            PlainLabel {
                id: actionLabelText
                Layout.fillWidth: true
                text: actionButton.text
                font: actionButton.font
                // The accent is the caller's: white or dark, whichever reads on it.
                color: Theme.onColor(state.accentColor)
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        onClicked: {
            if (typeof state.onAction === "function")
                state.onAction()
            state.actionTriggered()
        }
        background: Rectangle {
            radius: 16
            implicitHeight: 48
            color: actionButton.hovered ? Qt.darker(state.accentColor, 1.08) : state.accentColor
        }
    }
    Button {
        id: secondaryButton
        objectName: state.secondaryObjectName
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: state.width
        Layout.topMargin: 12
        visible: state.secondaryLabel.length > 0
                 && (typeof state.onSecondary === "function" || state.secondaryEnabled)
        flat: true
        text: state.secondaryLabel
        font.family: Theme.fontFamily
        font.pixelSize: 15
        font.weight: Font.DemiBold
        leftPadding: 20
        rightPadding: 20
        contentItem: RowLayout {
            spacing: 8
            MaterialIcon {
                visible: state.secondaryIcon.length > 0
                name: state.secondaryIcon
                size: 18
                color: state.ink
            }
            PlainLabel {
                Layout.fillWidth: true
                text: secondaryButton.text
                font: secondaryButton.font
                color: state.ink
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
        onClicked: {
            if (typeof state.onSecondary === "function")
                state.onSecondary()
            state.secondaryTriggered()
        }
        background: Rectangle {
            radius: 16
            implicitHeight: 44
            color: secondaryButton.hovered ? Theme.fade(state.accentColor, 0.06) : "transparent"
            border.width: 1
            border.color: Theme.fade(state.accentColor, 0.5)
        }
    }
}
