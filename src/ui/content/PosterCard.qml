import QtQuick
import Tavlo

// A movie or series poster (2:3) with its title and meta line; the caller handles onTapped and
// onFocusGained. The card is exactly `width` wide.
Focusable {
    id: root

    property string image
    property string title
    property var metaParts: []
    property string rating: ""
    // 0 to 1, or undefined for no bar.
    property var progress: undefined
    property bool favourite: false
    property real titleSize: 24
    property real titleGap: 14

    readonly property bool _hasProgress: progress !== undefined && progress !== null
    readonly property bool _hasMeta: ContentRules.hasMeta(metaParts || [], rating)

    width: 240
    implicitWidth: width
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width

        V2Art {
            id: art
            objectName: "poster"
            width: root.width
            height: root.width * 1.5
            radius: 14
            highlighted: root.highlighted

            NetImage {
                objectName: "posterImage"
                anchors.fill: parent
                address: root.image
                initials: ContentRules.initials(root.title)
                initialsSize: 0.2 * root.width
                fit: "cover"
                decodeWidth: 360
            }
            V2Bar {
                objectName: "posterProgress"
                visible: root._hasProgress
                value: root._hasProgress ? root.progress : 0
                height: 6
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
            }
            Rectangle {
                objectName: "favourite"
                visible: root.favourite
                width: 44
                height: 44
                radius: 22
                color: C.b(0.72)
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 10
                TavIcon {
                    anchors.centerIn: parent
                    name: "heart-fill"
                    size: 24
                }
            }
        }
        Item {
            width: 1
            height: root.titleGap
        }
        TavText {
            objectName: "posterTitle"
            width: root.width
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            style: C.t(root.titleSize, { w: 700, height: 1.25 })
        }
        Item {
            visible: root._hasMeta
            width: 1
            height: 4
        }
        MetaLine {
            objectName: "posterMeta"
            visible: root._hasMeta
            width: Math.min(implicitWidth, root.width)
            parts: root.metaParts || []
            rating: root.rating
            size: 20
        }
    }
}
