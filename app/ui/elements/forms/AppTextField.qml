import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// The one text field of every page: the theme's input box (fill, corners, an outline that
// thickens in the focus colour, the error outline), its paddings and hint colour, an optional
// leading icon (a magnifier for searches) and, with `clearable`, a cross that empties it while
// it holds text. Everything else is the stock field's.
TextField {
    id: field

    property string iconName
    property bool clearable: false
    property string clearObjectName: objectName.length > 0 ? objectName + "Clear" : ""
    property bool hasError: false
    // Room at the right for items a page adds inside the field (a button of its own).
    property real trailingRoom: 0
    // A long hint goes on to a second line in a field tall enough for two, before it is set
    // smaller.
    property bool hintWraps: false
    readonly property real horizontalPadding: Theme.input.paddingH

    signal cleared()

    // A hint wider than the field is set smaller rather than cut (the style's hint text).
    Component.onCompleted: {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (String(child).startsWith("QQuickPlaceholderText")) {
                child.minimumPixelSize = 10
                if (field.hintWraps) {
                    child.wrapMode = Text.WordWrap
                    child.maximumLineCount = 2
                    child.fontSizeMode = Text.Fit
                } else {
                    child.fontSizeMode = Text.HorizontalFit
                }
            }
        }
    }

    // The theme's vertical padding sets the height; the text is centred in whatever height a
    // page gives the field.
    implicitHeight: Math.max(48, contentHeight + 2 * Theme.input.paddingV)
    leftPadding: horizontalPadding + (iconName.length > 0 ? 28 : 0)
    rightPadding: horizontalPadding + (clearButton.visible ? 32 : 0) + trailingRoom
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    color: Theme.onSurface
    placeholderTextColor: Theme.input.hint.color
    Accessible.name: placeholderText

    background: Rectangle {
        radius: Theme.input.radius
        color: Theme.input.fill
        border.width: field.hasError ? Theme.input.errorWidth
                      : field.activeFocus ? Theme.input.focusedWidth : Theme.input.borderWidth
        border.color: field.hasError ? Theme.input.errorColor
                      : field.activeFocus ? Theme.input.focusedColor : Theme.input.borderColor
    }

    MaterialIcon {
        visible: field.iconName.length > 0
        anchors { left: parent.left; leftMargin: field.horizontalPadding - 2
                  verticalCenter: parent.verticalCenter }
        name: field.iconName
        size: 20
        color: Theme.onSurfaceVariant
    }
    ToolButton {
        id: clearButton
        objectName: field.clearObjectName
        anchors { right: parent.right; rightMargin: 4 + field.trailingRoom
                  verticalCenter: parent.verticalCenter }
        implicitWidth: 36
        implicitHeight: 36
        visible: field.clearable && field.text.length > 0
        PlainToolTip { text: Texts.tr("clear", Texts.language) }
        Accessible.name: Texts.tr("clear", Texts.language)
        contentItem: MaterialIcon { name: "close"; size: 18; color: Theme.onSurfaceVariant }
        onClicked: {
            field.clear()
            field.cleared()
        }
    }
}
