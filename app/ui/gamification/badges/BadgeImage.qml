import QtQuick

// One of our badge pictures, drawn for its box at the screen's pixel density; greyscale while
// the badge is not earned. Loaded at once (drawn pictures are cached), so a card's first frame
// has its badges.
Image {
    id: picture

    required property int badgeIndex
    property bool grey: false
    property int size: 40

    width: size
    height: size
    smooth: true
    source: "image://badge/" + badgeIndex + "?grey=" + (grey ? 1 : 0) + "&size="
            + Math.round(size * Screen.devicePixelRatio)
}
