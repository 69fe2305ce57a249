pragma Singleton
import QtQml
import Tavlo

// The translations as views use them: text: Strings.tr("login_title"), Strings.tr("n_of_m", { n: 3, m: 10 }).
// Each function reads `lang` and `tvDevice`, so every binding that calls one depends on them and is
// re-evaluated in place when the language changes; the page around it keeps its state.
QtObject {
    readonly property string lang: StringsCore.lang
    readonly property bool tvDevice: TavEnv.tvDevice

    function setLang(value) {
        StringsCore.lang = value
    }

    function tr(key, args) {
        return StringsCore.lookup(lang, tvDevice, key, args === undefined ? null : args)
    }

    function listIssueReasonText(reason) {
        return StringsCore.issueReasonText(lang, tvDevice, reason === undefined || reason === null ? "" : reason)
    }

    // online: true, false, or null/undefined when the platform does not know.
    function playErrorTitle(live, online) {
        return StringsCore.errorTitle(lang, tvDevice, live, online === undefined ? null : online)
    }

    // null when there is no second line.
    function playErrorHint(online) {
        return StringsCore.errorHint(lang, tvDevice, online === undefined ? null : online)
    }
}
