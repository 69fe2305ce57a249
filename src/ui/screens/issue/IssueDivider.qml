import QtQuick
import Tavlo

// A thin line with room above and below.
Item {
    property real gap: 48
    width: parent ? parent.width : 0
    height: 2 * gap + 1
    Rectangle {
        y: parent.gap
        width: parent.width
        height: 1
        color: C.w(0.12)
    }
}
