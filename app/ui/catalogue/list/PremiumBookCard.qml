import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vellumora.Ui

// A book as a card. The hero form (the book list's card view) is a wide card with the cover, a
// status pill, the title, the author and an invitation to open it; the compact form (the
// dashboard) is a cover card that grows a little under the pointer. Hover lifts both.
Item {
    id: card

    property string title
    property string author
    property string coverUrl
    property string readingStatus
    property var badgeInfo: ({})
    property var bookId: null
    property bool isHero: true
    property real cardWidth: 160
    property bool hasStatusAction: false
    readonly property bool hovered: hover.hovered

    signal tapped()
    signal statusTapped()

    implicitWidth: isHero ? 600 : cardWidth + 16
    implicitHeight: isHero ? (heroForm.item ? heroForm.item.height : 0) + 24 : 240 + 16

    Accessible.role: Accessible.Button
    Accessible.name: author.length > 0 ? title + ", " + author : title

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler { onTapped: card.tapped() }

    // Hero form. Each form is made only while it is the one shown: a strip of compact cards
    // made the hero form too, hidden, at twice the cost.
    Loader {
        id: heroForm
        active: card.isHero
        anchors { left: parent.left; right: parent.right; top: parent.top }
        sourceComponent: Item {
            height: heroCard.implicitHeight

            Repeater { // the shadow: primary-tinted, deeper under the pointer
                model: 5
                Rectangle {
                    required property int index
                    readonly property real grow: (index + 1) * (card.hovered ? 6 : 4)
                    x: -grow / 2
                    y: 10 - grow / 2
                    width: parent.width + grow
                    height: parent.height + grow
                    radius: 20 + grow / 2
                    color: Theme.fade(Theme.primary, (card.hovered ? 0.30 : 0.15) / 5)
                    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
                }
            }
            Rectangle {
                id: heroCard
                anchors.fill: parent
                implicitHeight: heroRow.implicitHeight + 40 + 4
                radius: 20
                color: Theme.card.color !== undefined ? Theme.card.color : Theme.surface
                clip: true

                Rectangle { // the strip along the top edge
                    x: 20
                    width: parent.width - 40
                    height: 4
                    radius: 2
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.primary }
                        GradientStop { position: 1.0; color: Theme.secondary }
                    }
                }
                RowLayout {
                    id: heroRow
                    anchors { fill: parent; margins: 20; topMargin: 24 }
                    spacing: 20
                    Item {
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 180
                        Layout.alignment: Qt.AlignTop
                        ThemeShadow {
                            anchors.fill: parent
                            kind: "cardShadow"
                            cornerRadius: 12
                        }
                        GeneratedCover {
                            anchors.fill: parent
                            radius: 12
                            showText: !heroCover.loaded
                            title: card.title
                            author: card.author
                            bookId: card.bookId
                            titleSize: 14
                            authorSize: 10
                            iconSize: 24
                        }
                        CachedBookCover {
                            id: heroCover
                            anchors.fill: parent
                            visible: card.coverUrl.length > 0
                            coverUrl: card.coverUrl
                            borderRadius: 12
                            placeholder: null
                            errorView: null
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.minimumHeight: 180
                        spacing: 0
                        Rectangle {
                            objectName: "heroStatusPill"
                            visible: card.readingStatus.length > 0
                            Layout.bottomMargin: 12
                            implicitWidth: pill.implicitWidth + 20
                            implicitHeight: pill.implicitHeight + 8
                            radius: 20
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0.0; color: Theme.primary }
                                GradientStop { position: 1.0; color: Theme.secondary }
                            }
                            PlainLabel {
                                id: pill
                                anchors.centerIn: parent
                                text: card.badgeInfo.label || ""
                                color: "white"
                                font.bold: true
                                font.pixelSize: 10
                                font.letterSpacing: 0.5
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: card.hasStatusAction
                                cursorShape: Qt.PointingHandCursor
                                onClicked: card.statusTapped()
                            }
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            text: card.title
                            font.family: Theme.text.titleLarge.font.family
                            font.pixelSize: Theme.text.titleLarge.font.pixelSize + 2
                            font.bold: true
                            color: Theme.onSurface
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                        PlainLabel {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            visible: card.author.length > 0
                            text: card.author
                            font: Theme.text.bodyLarge.font
                            color: Theme.text.bodySmall.color
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                        Item { Layout.fillHeight: true }
                        RowLayout {
                            spacing: 6
                            MaterialIcon { name: "touch_app"; size: 16; color: Theme.primary }
                            PlainLabel {
                                text: Texts.tr("tap_to_view", Texts.language)
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.primary
                            }
                        }
                    }
                }
            }
        }
    }

    // Compact form. The status badge has a band of the card to itself, as on the grid's covers:
    // the generated texts are centred below it and a real cover is shown whole beneath it, so
    // the badge never lies over a title or an author.
    Loader {
        active: !card.isHero
        sourceComponent: Item {
            id: compact
            readonly property real badgeBand: compactBadge.visible
                                              ? compactBadge.height + 2 * compactBadge.anchors.margins
                                              : 0
            width: card.cardWidth
            height: 240
            scale: card.hovered ? 1.05 : 1.0
            Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

            ThemeShadow {
                anchors.fill: parent
                kind: card.hovered ? "glowShadow" : "cardShadow"
                cornerRadius: 12
            }
            GeneratedCover {
                anchors.fill: parent
                radius: 12
                showText: !compactCover.loaded
                title: card.title
                author: card.author
                bookId: card.bookId
                titleSize: 14
                authorSize: 10
                iconSize: 24
                topReserve: compact.badgeBand
            }
            CachedBookCover {
                id: compactCover
                objectName: "compactCover"
                anchors.fill: parent
                anchors.topMargin: compact.badgeBand
                fit: compact.badgeBand > 0 ? "contain" : "cover"
                visible: card.coverUrl.length > 0
                coverUrl: card.coverUrl
                borderRadius: 12
                placeholder: null
                errorView: null
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                opacity: card.hovered ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 200 } }
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "transparent" }
                    GradientStop { position: 1.0; color: Theme.fade(Theme.primary, 0.5) }
                }
            }
            StatusBadge {
                id: compactBadge
                objectName: "compactStatusBadge"
                visible: card.readingStatus.length > 0
                anchors { top: parent.top; right: parent.right; margins: 8 }
                badgeInfo: card.badgeInfo
                fallbackColor: "#448AFF"
                cornerRadius: 12
                tappable: card.hasStatusAction
                onTapped: card.statusTapped()
            }
        }
    }
}
