import QtQuick
import Tavlo

// The radio mark of option and track rows; the row passes its highlight.
Item {
    id: root
    property bool checked: false
    property bool highlighted: false

    implicitWidth: 30
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 3
        border.color: root.highlighted ? C.bg : root.checked ? C.accent : C.radioRing
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
    Rectangle {
        visible: root.checked
        width: 14
        height: 14
        radius: 7
        anchors.centerIn: parent
        color: root.highlighted ? C.bg : C.accent
    }
}
