import QtQuick
import Tavlo

// A titled line of small buttons (other versions, the cast) in a horizontally scrolling row; a button
// focused while partly hidden is scrolled into the middle of the row.
Column {
    id: root
    property string title
    property var model
    signal activated(int index)

    spacing: 12

    TavText {
        objectName: "lineTitle"
        x: 72
        text: root.title
        style: C.t(22, { w: 600, color: C.muted })
    }
    ListView {
        id: list
        objectName: "lineButtons"
        width: root.width
        height: 68
        orientation: ListView.Horizontal
        model: root.model
        spacing: 14
        leftMargin: 72
        rightMargin: 72
        keyNavigationEnabled: false
        // Rows that came while the line was hidden are laid out once it shows.
        onVisibleChanged: if (visible) forceLayout()
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: 2000
        delegate: V2Button {
            required property int index
            required property string key
            required label
            required value
            objectName: "line-" + key
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            buttonHeight: 56
            padding: 24
            fontSize: 22
            action: () => root.activated(index)
        }
    }
}
