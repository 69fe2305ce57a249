import QtQuick
import Tavlo

// The PIN dialog's body: the lock and the title, the message, the pad. The opener closes the dialog
// when the pad accepts a PIN.
Column {
    id: body

    property string title
    property string message
    property PinPadController pad: null

    spacing: 0

    Row {
        spacing: 18
        TavIcon {
            name: "lock"
            size: 40
            color: C.info
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            objectName: "pinTitle"
            width: body.width - 58
            text: body.title
            wrapMode: Text.Wrap
            style: C.t(40, { w: 800, height: 1.15 })
        }
    }
    Item { width: 1; height: 14 }
    TavText {
        objectName: "pinMessage"
        width: body.width
        text: body.message
        wrapMode: Text.Wrap
        style: C.t(24, { color: C.secondary, height: 1.4 })
    }
    Item { width: 1; height: 32 }
    PinPad {
        objectName: "pinPad"
        width: body.width
        pad: body.pad
    }
}
