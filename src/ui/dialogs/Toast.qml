import QtQuick
import Tavlo

// A short notice near the bottom of the canvas. It takes no pointer input and never the focus; it comes
// and goes without animation (Nav.showToast puts it up and takes it down). A page whose own controls sit
// at the bottom says how much room they take (its toastClearance): the notice stands above them.
Item {
    id: toast

    property string title
    property string detail
    property Item above: null

    objectName: "toast"
    enabled: false
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 64 + (above && above.toastClearance > 0 ? above.toastClearance : 0)  // qmllint disable type
    width: 720
    height: column.implicitHeight + 56

    NavShadow {
        anchors.fill: parent
        radius: 20
        offsetY: 10
        blur: 24
        color: C.shadowDeep
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: C.surface
    }
    Column {
        id: column
        x: 36
        y: 28
        width: parent.width - 72
        spacing: 4

        Text {
            objectName: "toastTitle"
            width: parent.width
            text: toast.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: C.white
            font.family: "Manrope"
            font.pixelSize: 26
            font.weight: Font.ExtraBold
        }
        Text {
            objectName: "toastDetail"
            width: parent.width
            visible: toast.detail.length > 0
            text: toast.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: C.secondary
            font.family: "Manrope"
            font.pixelSize: 24
            font.weight: Font.DemiBold
            lineHeight: 1.4
        }
    }
}
