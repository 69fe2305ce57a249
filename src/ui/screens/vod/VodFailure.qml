import QtQuick
import Tavlo

// The notice of a kind whose list did not load: its title, what to do and the retry button (busy while a
// retry is in flight). Left on the button goes back to the column.
Column {
    id: notice

    property var controller

    signal leftPressed()

    function focusButton() {
        if (visible)
            button.forceActiveFocus()
    }

    spacing: 20
    TavText {
        objectName: "vodFailureTitle"
        width: notice.width
        wrapMode: Text.Wrap
        text: notice.controller ? notice.controller.failureTitle : ""
        style: C.t(32, { w: 800 })
    }
    TavText {
        objectName: "vodFailureText"
        width: notice.width
        wrapMode: Text.Wrap
        text: notice.controller ? notice.controller.failureText : ""
        style: C.t(24, { color: C.secondary })
    }
    Item {
        width: 1
        height: 8
    }
    // Takes no focus itself: it only sees the button's keys.
    Item {
        width: button.width
        height: button.height
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Left) {
                event.accepted = true
                notice.leftPressed()
            }
        }
        V2Button {
            id: button
            objectName: "vodRetry"
            icon: "refresh"
            label: Strings.tr("retry")
            busy: notice.controller ? notice.controller.retryBusy : false
            action: function() { notice.controller.retry() }
        }
    }
}
