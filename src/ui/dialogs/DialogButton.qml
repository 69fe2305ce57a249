import QtQuick
import Tavlo

// The pill button of the dialogs: white when highlighted, blue when primary, else a faint white.
Focusable {
    id: button

    property string label
    property bool primary: false
    property real fontSize: 25

    revealOnFocus: false
    implicitHeight: 76
    implicitWidth: text.implicitWidth + 68

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: button.highlighted ? "white" : button.primary ? "#2e7bff" : Qt.rgba(1, 1, 1, 0.14)
        Behavior on color {
            ColorAnimation { duration: Nav.fieldMs }
        }
    }
    Text {
        id: text
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 68)
        text: button.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: button.highlighted ? "#0a0c10" : "white"
        font.family: "Manrope"
        font.pixelSize: button.fontSize
        font.weight: Font.Bold
    }
}
