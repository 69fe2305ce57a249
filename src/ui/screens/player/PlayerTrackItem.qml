import QtQuick
import Tavlo

// One row of the track sheet: a radio mark and the track's label.
Focusable {
    id: root
    property string label
    property bool checked: false
    property var action: null

    height: 90
    revealAlignment: 0.5
    onTapped: if (typeof action === "function") action()  // qmllint disable type

    Rectangle {
        width: parent.width
        height: 84
        radius: 16
        color: root.highlighted ? C.white : "transparent"
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 28
            anchors.verticalCenter: parent.verticalCenter
            spacing: 22
            V2Radio {
                anchors.verticalCenter: parent.verticalCenter
                checked: root.checked
                highlighted: root.highlighted
            }
            TavText {
                anchors.verticalCenter: parent.verticalCenter
                width: root.width - 28 * 2 - 52
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.label
                style: C.t(26, { w: 700, color: root.highlighted ? C.bg : C.white })
            }
        }
    }
}
