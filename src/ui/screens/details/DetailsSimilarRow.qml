import QtQuick
import Tavlo

// The similar titles: posters in a horizontally scrolling row; a focused poster puts its leading edge 72
// units from the row's start.
Column {
    id: root
    property string title
    property var model
    signal activated(int index)

    spacing: 16

    TavText {
        objectName: "lineTitle"
        x: 72
        text: root.title
        style: C.t(22, { w: 600, color: C.muted })
    }
    ListView {
        objectName: "similarCards"
        width: root.width
        height: 192 * 1.5 + 16 + 58
        orientation: ListView.Horizontal
        model: root.model
        spacing: 28
        leftMargin: 72
        rightMargin: 72
        keyNavigationEnabled: false
        // Rows that came while the line was hidden are laid out once it shows.
        onVisibleChanged: if (visible) forceLayout()
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 1600
        delegate: PosterCard {
            required property int index
            required property string key
            required image
            required title
            objectName: "similar-" + key
            width: 192
            titleSize: 20
            revealAlignment: 0
            revealOnlyIfHidden: false
            onTapped: root.activated(index)
        }
    }
}
