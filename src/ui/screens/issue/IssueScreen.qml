import QtQuick
import Tavlo

// The network and list-issue screens: why the application cannot go on, what to do next, and the
// device's identity for the reseller or the website. Back asks whether to leave; Exit leaves at once.
FocusScope {
    id: page

    // The switch key ("issue-network" or "issue-listIssue"); the variant is read from the session.
    property string switchKey
    readonly property var session: Session
    readonly property var lay: ctl.layout(width, height)
    readonly property var content: ctl.content
    readonly property alias controller: ctl

    NavPage.canPop: false
    NavPage.onPopRefused: Nav.askExitApp(page)

    IssueController {
        id: ctl
        phase: page.session.phase
        reason: page.session.issueReason
        source: page.session.loginSource
        partnerAllowed: page.session.loginPartner
        canDemo: page.session.canDemo
        partnerName: page.session.partnerName
        webAddress: page.session.webAddress
        onToastRequested: (title, detail) => Nav.showToast(page, title, detail)
    }

    TavLogo {
        x: page.lay.d
        y: 64
        height: 52
    }

    Flickable {
        id: flick
        objectName: "issueFlick"
        y: page.lay.top
        width: parent.width
        height: parent.height - y
        contentWidth: width
        contentHeight: body.height + 64
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: body
            x: page.lay.d
            width: flick.width - 2 * page.lay.d
            height: page.lay.stacked ? textColumn.height + 48 + card.height
                                     : Math.max(textColumn.height, card.height)

            Column {
                id: textColumn
                objectName: "issueText"
                width: page.lay.textWidth
                topPadding: page.lay.textTop

                TavText {
                    objectName: "issueTitle"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: page.content.title
                    style: C.t(72, { w: 800, height: 1.08 })
                }
                Repeater {
                    model: page.content.paragraphs
                    delegate: TavText {
                        required property string modelData
                        width: textColumn.width
                        topPadding: 22
                        wrapMode: Text.WordWrap
                        text: modelData
                        style: C.t(28, { color: C.secondary, w: 500, height: 1.35 })
                    }
                }
                Column {
                    visible: page.content.steps.length > 0
                    width: parent.width
                    topPadding: 48
                    spacing: 22
                    Repeater {
                        model: page.content.steps
                        delegate: Row {
                            required property string modelData
                            required property int index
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
                            TavText {
                                width: textColumn.width - 68
                                anchors.verticalCenter: parent.verticalCenter
                                wrapMode: Text.WordWrap
                                text: modelData
                                style: C.t(26, { w: 600 })
                            }
                        }
                    }
                }
                Item { width: 1; height: page.content.gap }
                Flow {
                    objectName: "issueButtons"
                    width: parent.width
                    spacing: 20
                    Repeater {
                        model: page.content.buttons
                        delegate: V2Button {
                            required property string modelData
                            required property int index
                            objectName: "button-" + modelData
                            buttonHeight: 76
                            label: Strings.tr({ retry: "retry", otherList: "login_other_list", logout: "logout",
                                                partner: "login_with_partner", demo: "see_demo", exit: "exit" }[modelData])
                            icon: modelData === "retry" ? "refresh" : modelData === "demo" ? "play" : ""
                            primary: modelData === "retry"
                            busy: modelData === "logout" && ctl.busy
                            autofocus: index === 0
                            action: () => ctl.act(modelData)
                        }
                    }
                }
            }

            // The device card.
            Rectangle {
                id: card
                objectName: "issueCard"
                x: page.lay.stacked ? 0 : body.width - width
                y: page.lay.stacked ? textColumn.height + 48 : 0
                width: page.lay.cardWidth
                height: Math.max(page.lay.cardMinHeight, cardColumn.height + 2 * page.lay.cardPad)
                radius: 28
                color: C.w(0.05)
                border.width: 1
                border.color: C.w(0.1)

                Column {
                    id: cardColumn
                    x: page.lay.cardPad
                    y: page.lay.cardPad
                    width: parent.width - 2 * page.lay.cardPad

                    TavText {
                        text: Strings.tr("mac_address")
                        style: C.t(22, { color: C.muted, w: 700 })
                    }
                    IssueFitText {
                        objectName: "cardMac"
                        width: parent.width
                        text: page.session.deviceAddress
                    }
                    IssueDivider { gap: page.lay.dividerGap }
                    TavText {
                        text: Strings.tr("device_key")
                        style: C.t(22, { color: C.muted, w: 700 })
                    }
                    IssueFitText {
                        objectName: "cardKey"
                        width: parent.width
                        text: SessionScope.deviceKey.length > 0 ? SessionScope.deviceKey : "—"
                    }
                    IssueDivider { gap: page.lay.dividerGap }
                    Item {
                        width: parent.width
                        height: Math.max(statusText.height, hint.height)
                        Rectangle {
                            id: dot
                            objectName: "statusDot"
                            width: 14; height: 14; radius: 7
                            anchors.verticalCenter: parent.verticalCenter
                            color: page.content.amber ? C.amber : C.live
                        }
                        TavText {
                            id: statusText
                            objectName: "statusText"
                            x: 14 + 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.content.status
                            style: C.t(22, { w: 700 })
                        }
                        TavText {
                            id: hint
                            objectName: "panelHint"
                            x: statusText.x + statusText.width + 16
                            width: parent.width - x
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            elide: Text.ElideLeft
                            maximumLineCount: 1
                            text: ctl.panelHint
                            style: C.t(20, { color: C.muted, w: 500 })
                        }
                    }
                }
            }
        }
    }
}
