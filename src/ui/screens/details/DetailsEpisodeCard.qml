import QtQuick
import Tavlo

// An episode: its picture (the episode number when there is none) with the progress along its bottom,
// the number and title, the duration and time left, and two lines of plot.
Focusable {
    id: root
    property string image
    property string initials
    property string title
    property string meta
    property string plot
    property bool hasProgress: false
    property real progress: 0

    width: 400
    implicitHeight: column.implicitHeight
    revealAlignment: 0
    revealOnlyIfHidden: false

    Column {
        id: column
        width: root.width
        spacing: 10

        V2Art {
            objectName: "episodeArt"
            width: root.width
            height: 225
            radius: 14
            highlighted: root.highlighted

            NetImage {
                anchors.fill: parent
                address: root.image
                initials: root.initials
                initialsSize: 64
                fit: "cover"
                decodeWidth: 640
            }
            V2Bar {
                objectName: "episodeProgress"
                visible: root.hasProgress
                anchors.bottom: parent.bottom
                width: parent.width
                height: 6
                value: root.progress
            }
        }
        TavText {
            objectName: "episodeTitle"
            width: root.width
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            style: C.t(24, { w: 800 })
        }
        TavText {
            objectName: "episodeMeta"
            visible: text.length > 0
            width: root.width
            text: root.meta
            elide: Text.ElideRight
            maximumLineCount: 1
            style: C.t(20, { w: 600, tabular: true, color: C.muted })
        }
        TavText {
            objectName: "episodePlot"
            width: root.width
            height: 2 * 20 * 1.4
            verticalAlignment: Text.AlignTop
            text: root.plot
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            style: C.t(20, { height: 1.4, color: C.secondary })
        }
    }
}
