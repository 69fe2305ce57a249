import QtQuick
import Tavlo

// A labelled box of the sign-in screen: the label in upper case above a one-line value, clipped.
Rectangle {
    id: box
    property string label
    property string value

    height: 120
    radius: 16
    color: C.w(0.06)
    border.width: 1
    border.color: C.w(0.1)
    clip: true

    Column {
        x: 24
        width: parent.width - 48
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        TavText {
            width: parent.width
            text: box.label.toUpperCase()
            elide: Text.ElideRight
            style: C.t(18, { color: C.muted, w: 700, spacing: 0.12 })
        }
        TavText {
            objectName: "value"
            width: parent.width
            text: box.value
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            clip: true
            style: C.t(32, { w: 800, tabular: true })
        }
    }
}
