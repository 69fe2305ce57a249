/*
 * Holds the state of the settings screen and rebuilds its row models from the session. Changes in
 * the session, library, device settings, account or language lead to _redraw(), which fills the
 * models and then tells QML and the account panel to read their facts again. Menu focus and
 * activation go through _setSelected(), which also redraws. Work that must wait for a frame goes
 * through afterFrame(), which drops it once the screen is closed or gone.
 */
#include "ui/screens/settings/settings_controller.h"

#include "app/session/app_session.h"
#include "ui/canvas/frames.h"
#include "ui/canvas/tav_env.h"
#include "ui/strings/tav_strings.h"
#include "ui/keys/tv_keys.h"
#include "ui/kit/date_text.h"
#include "ui/screens/settings/settings_account.h"
#include "ui/screens/settings/settings_dialogs.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

// --- The screen ------------------------------------------------------------------------------------------

SettingsController::SettingsController(QObject *parent)
    : QObject(parent), _menu(new SettingsMenuModel(this)), _languages(new SettingsOptionsModel(this)),
      _formats(new SettingsOptionsModel(this)), _lists(new SettingsOptionsModel(this)),
      _categories(new SettingsCategoriesModel(this)), _account(new AccountPanelController(this))
{
    // Fills in the defaults, connects the session and draws for the first time. The models and the
    // account panel must exist by then, because _redraw() uses them.
    setDeps({});
    connect(Strings::changes(), &StringsCore::langChanged, this, &SettingsController::_redraw);
    // refreshLabel() and liveExplanation() are chosen by the flags, so their texts have to be
    // announced whenever a flag changes.
    connect(this, &SettingsController::flagsChanged, this, &SettingsController::textsChanged);
    connect(Strings::changes(), &StringsCore::langChanged, this, &SettingsController::textsChanged);
}

SettingsController::~SettingsController() = default;

void SettingsController::setDeps(SettingsDeps deps)
{
    // The old session is released before it is replaced; otherwise it would go on redrawing this
    // screen, or the same session would be connected twice and redraw twice per change. It is
    // dereferenced here, so it must still exist.
    if (_deps.session) {
        disconnect(_deps.session, nullptr, this, nullptr);
        disconnect(&_deps.session->library(), nullptr, this, nullptr);
        disconnect(&_deps.session->settings(), nullptr, this, nullptr);
        disconnect(&_deps.session->account(), nullptr, this, nullptr);
    }
    _deps = std::move(deps);
    if (!_deps.session)
        _deps.session = SessionFace::instance()->session();
    // Both sources are asked at each call, so a switch between remote control and pointer counts
    // from the next keyMode() on.
    if (!_deps.keyMode)
        _deps.keyMode = [keys = TvKeys::instance(), env = TavEnv::instance()] {
            return keys->modoControle() || env->tvDevice();
        };
    if (!_deps.frames)
        _deps.frames = Frames::canvas();
    // Runs after _deps has been assigned, since it fills the members that are still empty in
    // place.
    settingsDefaultDialogs(this, _deps);
    if (_deps.session) {
        connect(_deps.session, &AppSession::changed, this, &SettingsController::_redraw);
        connect(&_deps.session->library(), &UserLibrary::hiddenChanged, this, &SettingsController::_redraw);
        // The rows show the language, the stream format and the grouping.
        const DeviceSettings *settings = &_deps.session->settings();
        for (const auto signal :
             {&DeviceSettings::languageChanged, &DeviceSettings::streamFormatChanged, &DeviceSettings::groupingChanged})
            connect(settings, signal, this, &SettingsController::_redraw);
        // The menu counts the panel's lists; the account panel shows the device, its key and how it signed in.
        const PanelAccount *account = &_deps.session->account();
        for (const auto signal : {&PanelAccount::answerChanged, &PanelAccount::macChanged, &PanelAccount::deviceKeyChanged,
                                  &PanelAccount::loginSourceChanged, &PanelAccount::partnerNameChanged})
            connect(account, signal, this, &SettingsController::_redraw);
    }
    _redraw();
}

AppSession *SettingsController::session() const { return _deps.session; }

void SettingsController::setView(QQuickItem *view)
{
    if (_view == view)
        return;
    _view = view;
    emit viewChanged();
}

void SettingsController::setCompact(bool on)
{
    if (_compact == on)
        return;
    _compact = on;
    emit frameChanged();
}

void SettingsController::setPanelHasFocus(bool on)
{
    if (_panelHasFocus == on)
        return;
    _panelHasFocus = on;
    emit frameChanged();
}

bool SettingsController::keyMode() const { return _deps.keyMode && _deps.keyMode(); }

void SettingsController::afterFrame(std::function<void()> action)
{
    // The action can come due after the screen was destroyed or after close(), so both are tested
    // when the frame arrives, not when the action is queued.
    QPointer<SettingsController> self(this);
    _deps.frames->afterFrame(this, [self, action = std::move(action)] {
        if (self && self->_open)
            action();
    });
}

bool SettingsController::grouping() const
{
    // Grouping reads as on while there is no session.
    AppSession *s = session();
    return !s || s->prefs.grouping();
}

QString SettingsController::refreshLabel() const
{
    return Strings::tr(_refreshing ? QStringLiteral("list_updating") : QStringLiteral("refresh"));
}

QString SettingsController::liveExplanation() const
{
    // The explanation of the control last focused; it stays when the user leaves the panel and comes back.
    return Strings::tr(_groupingFocused ? QStringLiteral("group_qualities_panel") : QStringLiteral("stream_format_panel"));
}

QString SettingsController::updatedAt() const
{
    AppSession *s = session();
    if (!s || !s->list().catalog() || !s->list().catalog()->at)
        return {};
    return Strings::tr(
        QStringLiteral("list_updated_at"),
        {{QStringLiteral("t"), tavlo::ui::DateText::time(s->list().catalog()->at->toLocalTime(), Strings::lang())}});
}

void SettingsController::_setSelected(SettingsItem item)
{
    // Focus returning to the row already selected costs no redraw. A real change needs one,
    // because the menu rows carry the selected mark and the category rows depend on the item.
    if (_selected == item)
        return;
    _selected = item;
    emit frameChanged();
    _redraw();
}

void SettingsController::_redraw()
{
    AppSession *s = session();
    if (!s) {
        _menu->setRows({});
        return;
    }
    const AppPrefs &prefs = s->prefs;
    const QList<PanelList> all = s->account().lists();
    _menu->setRows(
        settingsMenuRows(prefs, {int(all.size()), s->list().current() ? s->list().current()->name : QString()}, _selected));

    const QString lang = prefs.lang();
    // Portuguese is checked for any code other than "en", an empty one included, so exactly one of
    // the two rows is always checked.
    _languages->setRows({{QStringLiteral("pt"), Strings::tr(QStringLiteral("lang_pt")), lang != QLatin1String("en")},
                         {QStringLiteral("en"), Strings::tr(QStringLiteral("lang_en")), lang == QLatin1String("en")}});
    const StreamFormat format = prefs.streamFormat();
    QList<SettingsOptionRow> formats;
    for (auto [f, key] : {std::pair{StreamFormat::automatic, "fmt_auto"}, std::pair{StreamFormat::hls, "fmt_hls"},
                          std::pair{StreamFormat::ts, "fmt_ts"}})
        formats.append({StreamFormatX::name(f), Strings::tr(QString::fromLatin1(key)), f == format});
    _formats->setRows(formats);

    QList<SettingsOptionRow> lists;
    // Stays "" when no list is open; the isEmpty() test below then keeps a list whose own id is ""
    // from being checked.
    const QString current = s->list().current() ? s->list().current()->id : QString();
    for (int i = 0; i < all.size(); ++i)
        // Keyed by position: ids may be empty or repeat.
        lists.append({QString::number(i), settingsListLabel(all[i], i), !current.isEmpty() && all[i].id == current});
    _lists->setRows(lists);

    // An empty kind means the selected item hides no categories. The category model and
    // _shownHideKind are then left as they were.
    const QString kind = settingsHideKind(_selected);
    if (!kind.isEmpty()) {
        // The hidden ids are read once per drawing; each row looks its id up in the set.
        const QStringList hidden = prefs.hiddenCategories(kind);
        // The hidden set goes in before the rows, so rows added below already find their checked
        // state in the new set.
        _categories->setHidden(QSet<QString>(hidden.begin(), hidden.end()));
        QList<SettingsCategoryRow> rows;
        if (s->list().catalog()) {
            // Any kind other than "live" and "movie" takes the series categories.
            const SharedList<Category> cats = kind == QLatin1String("live")    ? s->list().catalog()->liveCats()
                                              : kind == QLatin1String("movie") ? s->list().catalog()->vodCats()
                                                                               : s->list().catalog()->seriesCats();
            // Without a catalog or a category list, rows stays empty and the model is cleared
            // below.
            if (cats) {
                rows.reserve(cats->size());
                for (const Category &c : *cats)
                    rows.append({c.id, c.name});
            }
        }
        // Going from "live" to "movie" replaces the rows. Going from "live" to an item without a
        // kind and back to "live" finds the same kind still recorded, so the rows are updated in
        // place, as they are on a redraw caused by a session change.
        if (kind != _shownHideKind)
            _categories->replaceRows(rows);  // another kind starts at its top
        else
            _categories->setRows(rows);
        _shownHideKind = kind;
    }
    emit factsChanged();
    // The account panel does not listen to the session itself; this call is how it learns that its
    // facts may differ.
    _account->refresh();
}

void SettingsController::_toast(const QString &key, const TrArgs &args) { emit toastRequested(Strings::tr(key, args)); }

QStringList SettingsController::_catalogIds(const QString &kind) const
{
    QStringList out;
    for (int row = 0; row < _categories->count(); ++row)
        out.append(_categories->at(row)->id);
    Q_UNUSED(kind);
    return out;
}

// --- Frame -----------------------------------------------------------------------------------------------

void SettingsController::focusItem(const QString &name)
{
    // Selects without opening the panel, which is left to activateMenu(). A name that matches no
    // item is ignored.
    if (const auto item = settingsItemFromName(name))
        _setSelected(*item);
}

void SettingsController::activateMenu(const QString &name)
{
    const auto item = settingsItemFromName(name);
    if (!item)
        return;
    _setSelected(*item);
    if (!_panelOpen) {
        _panelOpen = true;
        emit frameChanged();
    }
    // With the pointer the focus stays where the user put it.
    if (!keyMode())
        return;
    // The choice is kept to compare once the frame has passed: if the selection has moved to
    // another row meanwhile, the focus must not jump into that row's panel.
    const SettingsItem chosen = *item;
    afterFrame([this, chosen] {
        if (_selected == chosen)
            emit enterPanelRequested();
    });
}

void SettingsController::backToMenu()
{
    // The frame change is announced only if something was open or focused, but the menu is asked
    // to take the focus either way, one frame later.
    if (_panelOpen || _panelHasFocus) {
        _panelOpen = false;
        _panelHasFocus = false;
        emit frameChanged();
    }
    afterFrame([this] { emit focusMenuRequested(); });
}

void SettingsController::backPressed()
{
    // The focusMenu case only moves the focus and leaves the panel open, unlike backToMenu(),
    // which closes it first.
    switch (settingsBackAction(_compact, _panelOpen, keyMode())) {
    case SettingsBack::backToMenu: backToMenu(); break;
    case SettingsBack::focusMenu: emit focusMenuRequested(); break;
    case SettingsBack::closePage: emit closeRequested(); break;
    }
}

// The object may live on after the page closes, so a QPointer test alone would not stop late work.
// This flag does: afterFrame() tests it directly, and the account panel's coroutines test it
// through isOpen().
void SettingsController::close() { _open = false; }
