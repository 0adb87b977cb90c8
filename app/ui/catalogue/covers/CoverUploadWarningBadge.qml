import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// Over a cover whose upload to the hub failed: a small dark circle with a warning icon.
Rectangle {
    id: badge

    objectName: "coverUploadWarningBadge"
    width: 32
    height: 32
    radius: 16
    color: Qt.rgba(0, 0, 0, 0.55)

    Accessible.role: Accessible.Indicator
    Accessible.name: Texts.tr("cover_upload_pending_tooltip", Texts.language)

    MaterialIcon {
        anchors.centerIn: parent
        name: "warning_amber"
        size: 20
        color: Theme.error
    }
    HoverHandler { id: hover }
    PlainToolTip {
        text: Texts.tr("cover_upload_pending_tooltip", Texts.language)
        visible: hover.hovered
    }
}
