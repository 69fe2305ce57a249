import QtQuick
import Tavlo

// The body of an operator message: its icon and title, the body in a scrolling area, and "Got it". The
// texts are the operator's and always shown as plain text.
Column {
    id: body

    property var message

    Row {
        spacing: 20
        width: body.width
        TavIcon {
            objectName: "messageIcon"
            name: body.message && body.message.warning ? "info" : "check"
            size: 40
            color: body.message && body.message.warning ? C.amber : C.info
            anchors.verticalCenter: parent.verticalCenter
        }
        TavText {
            objectName: "messageTitle"
            width: body.width - 60
            text: body.message ? body.message.title : ""
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignTop
            style: C.t(40, { w: 800, height: 1.15 })
        }
    }
    Item {
        visible: bodyArea.visible
        width: 1
        height: 24
    }
    Flickable {
        id: bodyArea
        objectName: "messageBody"
        visible: bodyText.text.length > 0
        width: body.width
        height: Math.min(520, bodyText.implicitHeight)
        contentHeight: bodyText.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        TavText {
            id: bodyText
            objectName: "messageText"
            width: bodyArea.width
            text: body.message ? body.message.body : ""
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignTop
            style: C.t(26, { w: 500, height: 1.45, color: C.secondary })
        }
    }
    Item {
        width: 1
        height: 40
    }
    V2Button {
        id: ok
        objectName: "messageOk"
        label: Strings.tr("msg_ok")
        primary: true
        autofocus: true
        buttonHeight: 76
        padding: 34
        fontSize: 25
        minimumWidth: 220
        action: () => ok.NavPage.close(true)
    }
}
