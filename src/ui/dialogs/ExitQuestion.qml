import QtQuick
import Tavlo

// The body of the question whether to leave: Stay here (focused) closes with false, Exit with true.
Column {
    id: body

    Text {
        objectName: "exitTitle"
        width: body.width
        text: Strings.tr("exit_title")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: C.white
        font.family: "Manrope"
        font.pixelSize: 44
        font.weight: Font.ExtraBold
        lineHeight: 1.1
    }
    Item {
        width: 1
        height: 20
    }
    Text {
        width: body.width
        text: Strings.tr("exit_text")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: C.secondary
        font.family: "Manrope"
        font.pixelSize: 26
        font.weight: Font.Medium
        lineHeight: 1.45
    }
    Item {
        width: 1
        height: 40
    }
    Row {
        spacing: 20
        V2Button {
            id: stay
            objectName: "stay"
            label: Strings.tr("stay")
            primary: true
            autofocus: true
            action: () => stay.NavPage.close(false)
        }
        V2Button {
            id: leave
            objectName: "exit"
            label: Strings.tr("exit")
            action: () => leave.NavPage.close(true)
        }
    }
}
