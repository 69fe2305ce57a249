import QtQuick
import Tavlo

// A thin pulsing line while a programme list loads.
Rectangle {
    height: 6
    radius: 3
    color: C.w(0.10)
    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: parent.visible
        NumberAnimation { from: 0.4; to: 1; duration: 600 }
        NumberAnimation { from: 1; to: 0.4; duration: 600 }
    }
}
