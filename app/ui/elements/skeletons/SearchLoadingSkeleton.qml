import QtQuick
import QtQuick.Layouts

// Result placeholders the online search shows while it searches.
ShimmerLoading {
    id: skeleton

    property int itemCount: 4

    ColumnLayout {
        width: skeleton.width
        spacing: 12
        Repeater {
            model: skeleton.itemCount
            delegate: SearchResultSkeleton { Layout.fillWidth: true }
        }
    }
}
