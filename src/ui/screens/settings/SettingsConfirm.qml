import QtQuick
import Tavlo

// The confirmation: title, message, Cancel (primary, focused) closing with false and the yes button
// closing with true. Back closes it without a value, which counts as not confirmed.
Column {
    id: body

    property string title
    property string message
    property string yes
    property string yesIcon

    TavText {
        objectName: "confirmTitle"
        width: body.width
        text: body.title
        wrapMode: Text.Wrap
        style: C.t(44, { w: 800, height: 1.1 })
    }
    Item { width: 1; height: 20 }
    TavText {
        objectName: "confirmMessage"
        width: body.width
        text: body.message
        wrapMode: Text.Wrap
        style: C.t(26, { w: 500, color: C.secondary, height: 1.45 })
    }
    Item { width: 1; height: 40 }
    Flow {
        width: body.width
        spacing: 20
        V2Button {
            objectName: "confirmCancel"
            label: Strings.tr("cancel")
            primary: true
            autofocus: true
            buttonHeight: 76
            padding: 34
            fontSize: 25
            action: () => NavPage.close(false)
        }
        V2Button {
            objectName: "confirmYes"
            label: body.yes
            icon: body.yesIcon
            buttonHeight: 76
            padding: 34
            fontSize: 25
            action: () => NavPage.close(true)
        }
    }
}
