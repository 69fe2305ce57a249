import QtQuick
import Tavlo

// The sign-in screen: partner sign-in, the device's own identity, or the demo list. Every action calls the
// session; the phase change that follows replaces the screen. Back returns to the phase that sent the user
// here, else asks whether to leave.
FocusScope {
    id: page

    readonly property var session: Session
    readonly property bool partnerMode: session.entryMode === Session.Partner
    readonly property bool showTabs: session.loginMac && session.loginPartner
    readonly property var lay: ctl.layout(width, height)
    readonly property TavCanvas canvas: Nav.canvasOf(page)
    readonly property alias controller: ctl

    NavPage.canPop: false
    NavPage.onPopRefused: {
        if (!ctl.back())
            Nav.askExitApp(page)
    }

    EntryController {
        id: ctl
        onFocusRequested: (target) => page._focus(target)
    }
    readonly property string deviceKey: SessionScope.deviceKey

    // The code field in partner mode, the submit button in the other, once the page is laid out.
    Component.onCompleted: TavEnv.afterFrame(function() { page._focus(page.partnerMode ? "code" : "submit") }, page)

    function _focus(target) {
        if (target === "code") codeField.input.forceActiveFocus()
        else if (target === "user") userField.input.forceActiveFocus()
        else if (target === "password") passField.input.forceActiveFocus()
        else submitButton.forceActiveFocus()
    }

    // The brand panel (wide only).
    Item {
        id: brand
        objectName: "entryBrand"
        visible: page.lay.wide
        width: page.lay.panelWidth
        height: parent.height
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: C.entryTop }
                GradientStop { position: 1; color: C.bg }
            }
        }
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 72
            anchors.rightMargin: 72
            anchors.bottomMargin: page.lay.brandBottom
            spacing: 24
            TavLogo { iconOnly: true; height: 100 }
            Wordmark { width: 281.68; height: 56; alignLeft: true }
            TavText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: Strings.tr("login_claim")
                style: C.t(28, { color: C.secondary, w: 500, height: 1.35 })
            }
        }
    }

    Flickable {
        id: flick
        objectName: "entryFlick"
        x: brand.visible ? brand.width : 0
        width: parent.width - x
        height: parent.height
        contentWidth: width
        contentHeight: column.height + 2 * page.lay.padding
        bottomMargin: page.canvas ? page.canvas.keyboardInset : 0
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            objectName: "entryForm"
            width: page.lay.formWidth
            x: (flick.width - width) / 2
            y: page.lay.padding
            spacing: 0

            TavLogo {
                visible: !page.lay.wide
                height: 52
            }
            Item { visible: !page.lay.wide; width: 1; height: 48 }

            TavText {
                objectName: "entryTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                text: Strings.tr("login_title")
                style: C.t(64, { w: 800, height: 1.1 })
            }
            Item { width: 1; height: 16 }
            TavText {
                objectName: "entrySub"
                width: parent.width
                wrapMode: Text.WordWrap
                text: Strings.tr(page.partnerMode ? "login_sub_partner" : "login_sub_mac")
                style: C.t(26, { color: C.secondary, w: 500, height: 1.35 })
            }
            Item { width: 1; height: 24 }

            Row {
                objectName: "entryTabs"
                visible: page.showTabs
                spacing: 12
                bottomPadding: 8
                Repeater {
                    model: [{ mode: "partner", label: "login_tab_partner", icon: "user" },
                            { mode: "mac", label: "login_tab_mac", icon: "tv" }]
                    delegate: Focusable {
                        id: tab
                        required property var modelData
                        readonly property bool selected: (modelData.mode === "partner") === page.partnerMode
                        readonly property color ambientColor: highlighted ? C.bg : C.white
                        objectName: "tab-" + modelData.mode
                        width: tabRow.implicitWidth + 48
                        height: 64
                        onTapped: ctl.chooseMode(modelData.mode)
                        Rectangle {
                            anchors.fill: parent
                            radius: 32
                            color: tab.highlighted ? C.white : tab.selected ? C.w(0.16) : "transparent"
                            border.width: tab.selected || tab.highlighted ? 0 : 2
                            border.color: C.w(0.16)
                        }
                        Row {
                            id: tabRow
                            anchors.centerIn: parent
                            spacing: 12
                            TavIcon { name: tab.modelData.icon; size: 26; anchors.verticalCenter: parent.verticalCenter }
                            TavText {
                                anchors.verticalCenter: parent.verticalCenter
                                text: Strings.tr(tab.modelData.label)
                                style: C.t(24, { w: 700, color: tab.ambientColor })
                            }
                        }
                    }
                }
            }
            Item { visible: page.showTabs; width: 1; height: 8 }

            // The partner form.
            Column {
                objectName: "partnerForm"
                visible: page.partnerMode
                width: parent.width
                spacing: 8
                V2Field {
                    id: codeField
                    objectName: "codeField"
                    width: parent.width
                    label: Strings.tr("login_code")
                    iconName: "shield"
                    error: ctl.codeError
                    text: ctl.code
                    onTextChanged: ctl.code = text
                }
                V2Field {
                    id: userField
                    objectName: "userField"
                    width: parent.width
                    label: Strings.tr("login_user")
                    iconName: "user"
                    text: ctl.user
                    onTextChanged: ctl.user = text
                }
                V2Field {
                    id: passField
                    objectName: "passField"
                    width: parent.width
                    label: Strings.tr("login_pass")
                    iconName: "lock"
                    obscure: true
                    inputAction: "done"
                    text: ctl.password
                    onTextChanged: ctl.password = text
                    onSubmitted: ctl.submit()
                }
            }

            // The device's own identity: three steps and the two boxes.
            Column {
                objectName: "macSteps"
                visible: !page.partnerMode
                width: parent.width
                spacing: 22
                Repeater {
                    model: ["login_mac_step1", "login_mac_step2", "login_mac_step3"]
                    delegate: Row {
                        required property string modelData
                        required property int index
                        width: column.width
                        spacing: 20
                        Rectangle {
                            width: 48; height: 48; radius: 24
                            color: C.w(0.1)
                            TavText {
                                anchors.centerIn: parent
                                text: String(index + 1)
                                style: C.t(22, { w: 800 })
                            }
                        }
                        // The address in the step's bold face: kept whole when it fits on a line.
                        TextMetrics {
                            id: addressMetrics
                            font.family: "Manrope"
                            font.pixelSize: 26
                            font.bold: true
                            text: page.session.webAddress
                        }
                        Text {
                            id: stepText
                            objectName: "macStep" + (index + 1)
                            width: column.width - 68
                            anchors.verticalCenter: parent.verticalCenter
                            wrapMode: Text.Wrap
                            // Built from escaped parts: the address the panel gave shows as it is.
                            textFormat: Text.StyledText
                            text: ctl.richMarkup(Strings.tr(modelData),
                                                 { url: ctl.addressText(page.session.webAddress,
                                                                        addressMetrics.advanceWidth <= stepText.width),
                                                   btn: Strings.tr("login_mac_enter") })
                            font.family: "Manrope"
                            font.pixelSize: 26
                            font.weight: Font.Medium
                            color: C.secondary
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 16
                    topPadding: 10
                    EntryIdBox {
                        objectName: "macBox"
                        width: parent.width - 16 - 240
                        label: Strings.tr("login_box_mac")
                        value: page.session.deviceAddress
                    }
                    EntryIdBox {
                        objectName: "keyBox"
                        width: 240
                        label: Strings.tr("login_box_code")
                        value: page.deviceKey.length > 0 ? page.deviceKey : "—"
                    }
                }
            }

            Item { width: 1; height: 16 }
            TavText {
                objectName: "entryError"
                visible: text.length > 0
                width: parent.width
                wrapMode: Text.WordWrap
                text: ctl.errorText
                style: C.t(24, { color: C.error, w: 600 })
                bottomPadding: 16
            }

            Flow {
                width: parent.width
                spacing: 16
                V2Button {
                    id: submitButton
                    objectName: "submitButton"
                    label: Strings.tr(page.partnerMode ? "login_enter" : "login_mac_enter")
                    primary: true
                    buttonHeight: 72
                    minimumWidth: 300
                    busy: ctl.busy
                    action: () => ctl.submit()
                }
                V2Button {
                    objectName: "demoButton"
                    visible: page.session.canDemo
                    label: Strings.tr("login_demo")
                    icon: "play"
                    buttonHeight: 72
                    action: () => page.session.startDemo()
                }
            }

            Item { width: 1; height: 20 }
            Text {
                objectName: "deviceLine"
                visible: page.partnerMode
                width: parent.width
                wrapMode: Text.WordWrap
                textFormat: Text.StyledText
                text: ctl.richMarkup(Strings.tr("login_device_id") + "\u00a0\u00a0{mac}", { mac: page.session.deviceAddress })
                font.family: "Manrope"
                font.pixelSize: 22
                font.weight: Font.Medium
                color: C.muted
                bottomPadding: 8
            }
            TavText {
                objectName: "helpLine"
                width: parent.width
                wrapMode: Text.WordWrap
                text: Strings.tr("login_help")
                style: C.t(22, { color: C.muted, w: 500 })
            }
        }
    }
}
