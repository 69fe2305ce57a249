import QtQuick
import Tavlo

// The removal question: Cancel (focused) closes with false, the action with true.
Column {
    id: body

    property string title
    property string text
    property string action

    TavText {
        objectName: "confirmTitle"
        width: body.width
        text: body.title
        wrapMode: Text.Wrap
        style: C.t(40, { w: 800, height: 1.15 })
    }
    Item { width: 1; height: 18 }
    TavText {
        objectName: "confirmText"
        width: body.width
        text: body.text
        wrapMode: Text.Wrap
        style: C.t(25, { color: C.secondary, height: 1.4 })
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
            action: () => NavPage.close(false)
        }
        V2Button {
            objectName: "confirmAction"
            label: body.action
            icon: "trash"
            action: () => NavPage.close(true)
        }
    }
}
