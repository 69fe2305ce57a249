import QtQuick
import Tavlo

// How the device is signed in, copying its address and key, and signing out or removing the list. From a
// height of 420 the head stays while the rest scrolls; below, everything scrolls together.
Item {
    id: panel
    objectName: "accountPanel"
    property SettingsController ctl
    readonly property AccountPanelController account: ctl.account
    property Item firstControl: copyButton
    readonly property bool headFixed: account.headFixed(height)
    readonly property bool factsSideBySide: account.factsSideBySide(width)

    // The tail in view when it fits, else the focused button as any control reveals itself.
    function showTail(button) {
        if (tail.height <= scroller.height)
            TvFocus.reveal(tail, 1, true, 0)
        else
            TvFocus.reveal(button, 0.5, true, 72)
    }

    Column {
        id: head
        objectName: "accountHead"
        parent: panel.headFixed ? fixedHead : scrollHead
        width: panel.width
        SettingsTitle { text: Strings.tr("account") }
        Row {
            objectName: "partnerLine"
            visible: panel.account.partnerName.length > 0
            topPadding: 8
            TavText {
                text: Strings.tr("account_partner") + ": "
                style: C.t(24, { color: C.secondary })
            }
            TavText {
                objectName: "partnerName"
                text: panel.account.partnerName
                style: C.t(24, { w: 800 })
            }
        }
        SettingsGap { size: 24 }
        Flow {
            width: parent.width
            SettingsFact {
                objectName: "macFact"
                width: panel.factsSideBySide ? parent.width / 2 : parent.width
                label: Strings.tr("mac_address")
                value: panel.account.macText
            }
            SettingsFact {
                objectName: "keyFact"
                width: panel.factsSideBySide ? parent.width / 2 : parent.width
                label: Strings.tr("device_key")
                value: panel.account.keyText
            }
        }
    }

    Item {
        id: fixedHead
        width: panel.width
        height: panel.headFixed ? head.implicitHeight : 0
    }

    Flickable {
        id: scroller
        objectName: "accountScroll"
        y: fixedHead.height
        width: panel.width
        height: panel.height - y
        clip: true
        contentWidth: width
        contentHeight: all.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: all
            width: scroller.width
            Item {
                id: scrollHead
                width: parent.width
                height: panel.headFixed ? 0 : head.implicitHeight
            }
            SettingsFact {
                objectName: "versionFact"
                label: Strings.tr("app_version")
                value: panel.account.versionText
            }
            V2Button {
                id: copyButton
                objectName: "copyButton"
                label: Strings.tr("fl_account_copy")
                action: () => panel.account.copy()
            }
            SettingsGap { size: 48 }
            // The last button and the lines after it: focusing the button shows them too when they fit, so
            // the help and credit lines are never left below the card's edge for a remote.
            Column {
                id: tail
                objectName: "accountTail"
                width: parent.width
                // A message that appears under a focused button pushes the lines down: show them again.
                onHeightChanged: {
                    const f = panel.Window.activeFocusItem
                    if (f && (f.objectName === "logoutButton" || f.objectName === "removeButton"))
                        panel.showTail(f)
                }
                V2Button {
                    objectName: "logoutButton"
                    revealOnFocus: false
                    onActiveFocusChanged: if (activeFocus) panel.showTail(this)
                    visible: panel.account.offersLogout
                    label: Strings.tr("logout")
                    icon: "logout"
                    busy: panel.account.signingOut
                    action: () => panel.account.logout()
                }
                V2Button {
                    objectName: "removeButton"
                    revealOnFocus: false
                    onActiveFocusChanged: if (activeFocus) panel.showTail(this)
                    visible: panel.account.offersRemoval
                    label: Strings.tr("remove_list")
                    icon: "trash"
                    busy: panel.account.removing
                    action: () => panel.account.removeList()
                }
                SettingsGap { size: panel.account.message.length > 0 ? 20 : 0 }
                TavText {
                    objectName: "accountMessage"
                    visible: panel.account.message.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: panel.account.message
                    style: C.t(22, { w: 700, color: C.error })
                }
                SettingsGap { size: 28 }
                Rectangle { width: parent.width; height: 2; color: C.w(0.08) }
                SettingsGap { size: 28 }
                Row {
                    width: parent.width
                    spacing: 14
                    TavIcon { name: "info"; size: 28; color: C.info }
                    TavText {
                        width: parent.width - 42
                        wrapMode: Text.Wrap
                        text: Strings.tr("account_help")
                        style: C.t(22, { color: C.secondary })
                    }
                }
                SettingsGap { size: 14 }
                TavText {
                    objectName: "accountCredit"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Strings.tr("tmdb_credit")
                    style: C.t(20, { color: C.secondary })
                }
            }
        }
    }
}
