import QtQuick
import Tavlo

// A panel's content as a left-aligned column that scrolls vertically.
Flickable {
    id: root
    default property alias content: column.data
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 24
    boundsBehavior: Flickable.StopAtBounds
    Column {
        id: column
        width: root.width
    }
}
