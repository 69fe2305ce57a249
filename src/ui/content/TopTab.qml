import QtQuick
import Tavlo

// A tab pill of the top bar. Highlighted: a white pill; otherwise no fill, and the selected tab is marked
// by a white label and a short bar under it.
Focusable {
    id: root

    property string label
    property bool selected: false

    revealOnFocus: false
    implicitHeight: 64
    implicitWidth: text.implicitWidth + 56

    Rectangle {
        id: pill
        objectName: "pill"
        anchors.fill: parent
        radius: height / 2
        color: root.highlighted ? C.white : C.w(0)
        Behavior on color { ColorAnimation { duration: 120 } }

        KitShadow {
            radius: pill.radius
            opacity: root.highlighted ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }
    TavText {
        id: text
        anchors.centerIn: parent
        text: root.label
        maximumLineCount: 1
        style: C.t(26, { w: 700, height: 1.0,
                         color: root.highlighted ? C.bg : root.selected ? C.white : C.secondary })
    }
    Rectangle {
        objectName: "underline"
        visible: root.selected && !root.highlighted
        width: 28
        height: 4
        radius: 2
        color: C.white
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
    }
}
