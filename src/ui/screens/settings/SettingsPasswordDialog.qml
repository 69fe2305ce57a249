import QtQuick
import Tavlo

// The password question of the PIN reset: the typed text goes only to the checker; a refusal shows under
// the field and the dialog stays for another try. Cancel and Back end it unproven.
Column {
    id: body
    objectName: "passwordBody"

    property string title
    property string message
    property string yes
    property SettingsPasswordCheck checker: null
    property string refusal

    function submit() {
        if (!checker)
            return
        const answer = checker.check(field.text)
        field.text = ""
        if (answer.length === 0) {
            NavPage.close(true)
            return
        }
        refusal = answer
        // Another try: back to the field once the submit has let go of it.
        Qt.callLater(() => field.input.forceActiveFocus())  // qmllint disable type
    }

    TavText {
        objectName: "passwordTitle"
        width: body.width
        text: body.title
        wrapMode: Text.Wrap
        style: C.t(44, { w: 800, height: 1.1 })
    }
    Item { width: 1; height: 20 }
    TavText {
        objectName: "passwordMessage"
        width: body.width
        text: body.message
        wrapMode: Text.Wrap
        style: C.t(26, { w: 500, color: C.secondary, height: 1.45 })
    }
    V2Field {
        id: field
        objectName: "passwordField"
        width: body.width
        label: Strings.tr("login_pass")
        iconName: "lock"
        obscure: true
        inputAction: "done"
        autofocus: true
        error: body.refusal.length > 0
        onSubmitted: body.submit()
    }
    Item { width: 1; height: body.refusal.length > 0 ? 12 : 0 }
    TavText {
        objectName: "passwordRefusal"
        visible: body.refusal.length > 0
        width: body.width
        text: body.refusal
        wrapMode: Text.Wrap
        style: C.t(22, { w: 700, color: C.error })
    }
    Item { width: 1; height: 40 }
    Flow {
        width: body.width
        spacing: 20
        V2Button {
            objectName: "passwordCancel"
            label: Strings.tr("cancel")
            primary: true
            action: () => NavPage.close(false)
        }
        V2Button {
            objectName: "passwordYes"
            label: body.yes
            action: () => body.submit()
        }
    }
}
