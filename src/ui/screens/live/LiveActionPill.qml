import QtQuick
import Tavlo

// A focusable pill with an icon and a label.
Focusable {
    id: pill

    property string label
    property string iconName
    property var iconColor: undefined
    readonly property color ambientColor: highlighted ? C.bg : C.white

    revealOnFocus: false
    implicitWidth: content.implicitWidth + 44
    implicitHeight: 60

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: pill.highlighted ? C.white : C.w(0.08)
        border.width: 1
        border.color: pill.highlighted ? C.white : C.w(0.14)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 10
        TavIcon { name: pill.iconName; size: 24; color: pill.iconColor; anchors.verticalCenter: parent.verticalCenter }
        TavText {
            anchors.verticalCenter: parent.verticalCenter
            style: C.t(20, { color: pill.ambientColor, w: 700 })
            text: pill.label
        }
    }
}
