import QtQuick
import Tavlo

// The parental PIN: never shown, changed or reset through the PIN and password dialogs.
SettingsScrollColumn {
    id: panel
    objectName: "parentalPanel"
    property SettingsController ctl
    property Item firstControl: changeButton

    SettingsTitle { text: Strings.tr("parental") }
    SettingsText { text: Strings.tr("parental_panel") }
    SettingsGap { size: 40 }
    TavText {
        objectName: "pinBullets"
        text: "• • • •"
        style: C.t(48, { w: 800, spacing: 0.1 })
    }
    SettingsGap { size: 40 }
    Flow {
        width: parent.width
        spacing: 16
        V2Button {
            id: changeButton
            objectName: "changePin"
            label: Strings.tr("change_pin")
            icon: "lock"
            action: () => panel.ctl.changePin()
        }
        V2Button {
            objectName: "forgotPin"
            label: Strings.tr("forgot_pin")
            action: () => panel.ctl.forgotPin()
        }
    }
}
