import QtQuick
import Tavlo

// The product's name as a white wordmark, filling its box (about 5 : 1).
Item {
    id: mark
    // Set beside left-aligned text (the sign-in brand panel); centred otherwise.
    property bool alignLeft: false
    implicitWidth: 281.68
    implicitHeight: 56

    Text {
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: mark.alignLeft ? undefined : parent.horizontalCenter
        anchors.left: mark.alignLeft ? parent.left : undefined
        transformOrigin: mark.alignLeft ? Item.Left : Item.Center
        text: "tavlo"
        textFormat: Text.PlainText
        color: C.white
        font.family: "Manrope"
        font.weight: Font.ExtraBold
        font.letterSpacing: -0.02 * Math.max(1, mark.height * 1.25)
        font.pixelSize: Math.max(1, mark.height * 1.25)
        // The letters fill the width; the height follows the face.
        scale: implicitWidth > 0 ? Math.min(1, mark.width / implicitWidth) : 1
    }
}
