import QtQuick
import QtQuick.Controls
import Vellumora.Ui

// A book cover from whatever the catalogue stores as its address: nothing (the fallback box), a
// file of the covers folder, a path on the local server or a network address (through the own
// or the peer disk cache). The placeholder shows while a network image loads and the error view
// when it cannot be shown; callers that lay the cover over a generated cover set both to null.
Item {
    id: cover

    property string coverUrl
    property string fit: "cover"
    property real borderRadius: 0
    // A Gaussian blur of this many logical pixels (0: none).
    property real blurSigma: 0
    property bool usePeerCache: false
    property string title
    // Tap action of the fallback box only: a function, or `fallbackTappable` and the signal.
    property var onTap: null
    property bool fallbackTappable: false
    signal fallbackTapped()
    property Component placeholder: standardPlaceholder
    property Component errorView: standardFallback

    readonly property int status: image.status
    readonly property bool loaded: image.status === CoverImage.Ready

    Accessible.role: Accessible.Graphic
    Accessible.name: title
    Accessible.ignored: title.length === 0

    CoverImage {
        id: image
        objectName: "coverImage"
        anchors.fill: parent
        coverUrl: cover.coverUrl
        usePeerCache: cover.usePeerCache
        radius: cover.borderRadius
        fit: cover.fit
        blurSigma: cover.blurSigma
        opacity: status === CoverImage.Ready ? 1 : 0
        // A network image fades in; a file is there at once, so a cover never shows half
        // transparent over the colour beneath it.
        Behavior on opacity {
            enabled: image.fromNetwork
            NumberAnimation { duration: 200 }
        }
    }

    Loader {
        anchors.fill: parent
        active: image.status !== CoverImage.Ready
        sourceComponent: image.status === CoverImage.Loading ? cover.placeholder
                         : (image.status === CoverImage.Null ? standardFallback : cover.errorView)
    }

    Component {
        id: standardFallback
        Rectangle {
            objectName: "coverFallback"
            radius: cover.borderRadius
            color: Theme.dark ? "#374151" : "#E0E0E0"
            MaterialIcon {
                anchors.centerIn: parent
                name: "menu_book"
                size: cover.width > 0 && cover.height > 0 ? 0.4 * Math.min(cover.width, cover.height)
                                                          : 32
                color: "#9E9E9E"
            }
            MouseArea {
                anchors.fill: parent
                enabled: typeof cover.onTap === "function" || cover.fallbackTappable
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: {
                    if (typeof cover.onTap === "function")
                        cover.onTap()
                    cover.fallbackTapped()
                }
            }
        }
    }

    Component {
        id: standardPlaceholder
        Rectangle {
            objectName: "coverPlaceholder"
            radius: cover.borderRadius
            color: Theme.dark ? "#2B3442" : "#EEEEEE"
            BusyIndicator {
                anchors.centerIn: parent
                width: 24
                height: 24
                running: true
            }
        }
    }
}
