// The settings screen: the menu and the selected item, the panel opened by activation, the key mode and
// Back, the state that outlives a panel (a refresh running, the live panel's explanation), and the
// panels' actions (language, parental PIN, hidden categories, live options, refresh, list choice). The
// account panel is its own controller (settings_account.h), owned here. Every setting is read from the
// preferences and the session when the screen redraws, and every change is followed by the session's
// change notification where other screens show it.
#pragma once

#include "ui/pin/pin_pad.h"
#include "ui/screens/settings/settings_models.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/strings/tav_strings.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class AppSession;
class Frames;
class AccountPanelController;

// What the screen asks of the world; each member has the product's default (set by the view's item).
struct SettingsDeps
{
    AppSession *session = nullptr;  // the face's session when null
    std::function<bool()> keyMode;  // remote-control mode, or a TV device
    Frames *frames = nullptr;  // the canvas's when null
    // The confirmation dialog: true only for the yes button (Cancel and Back give false).
    std::function<QCoro::Task<bool>(QString title, QString message, QString yes, QString yesIcon)> confirm;
    // One PIN step: the accepted PIN, or none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QString title, QString message, PinPadController::Check check)>
        askPinStep;
    // A password question: true once check accepted a typed password, false when dismissed.
    using PasswordCheck = std::function<std::optional<QString>(const QString &password)>;
    std::function<QCoro::Task<bool>(QString title, QString message, QString yes, PasswordCheck check)> askPassword;
    std::function<void(const QString &text)> copyText;
    // Closes every page above the first one of the page stack (this screen among them).
    std::function<void()> closeAboveFirst;
};

class SettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("ui/screens/settings/settings_account.h")
    // The page item: dialogs, toasts and frames are its.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY frameChanged)
    Q_PROPERTY(QString selected READ selectedName NOTIFY frameChanged)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY frameChanged)
    Q_PROPERTY(bool panelHasFocus READ panelHasFocus WRITE setPanelHasFocus NOTIFY frameChanged)
    // The page refuses the navigator's back step (Back then goes to backPressed()).
    Q_PROPERTY(bool holdsBack READ holdsBack NOTIFY frameChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY flagsChanged)
    Q_PROPERTY(bool groupingFocused READ groupingFocused NOTIFY flagsChanged)
    Q_PROPERTY(bool grouping READ grouping NOTIFY factsChanged)
    // The refresh button's label and the live panel's explanation, in the language shown.
    Q_PROPERTY(QString refreshLabel READ refreshLabel NOTIFY textsChanged)
    Q_PROPERTY(QString liveExplanation READ liveExplanation NOTIFY textsChanged)
    // "Updated at {t}", or "" before the catalog has a time.
    Q_PROPERTY(QString updatedAt READ updatedAt NOTIFY factsChanged)
    // The open catalog has no categories of the selected hide kind (or there is no catalog).
    Q_PROPERTY(SettingsMenuModel *menu READ menu CONSTANT)
    Q_PROPERTY(SettingsOptionsModel *languages READ languages CONSTANT)
    Q_PROPERTY(SettingsOptionsModel *formats READ formats CONSTANT)
    Q_PROPERTY(SettingsOptionsModel *lists READ lists CONSTANT)
    Q_PROPERTY(SettingsCategoriesModel *categories READ categories CONSTANT)
    Q_PROPERTY(AccountPanelController *account READ account CONSTANT)

public:
    explicit SettingsController(QObject *parent = nullptr);
    ~SettingsController() override;

    // Before the first frame (tests): members left empty keep the product's default.
    void setDeps(SettingsDeps deps);
    const SettingsDeps &deps() const { return _deps; }
    AppSession *session() const;
    bool isOpen() const { return _open; }

    QQuickItem *view() const { return _view; }
    void setView(QQuickItem *view);
    bool compact() const { return _compact; }
    void setCompact(bool on);
    SettingsItem selectedItem() const { return _selected; }
    QString selectedName() const { return settingsItemName(_selected); }
    bool panelOpen() const { return _panelOpen; }
    bool panelHasFocus() const { return _panelHasFocus; }
    void setPanelHasFocus(bool on);
    bool holdsBack() const { return settingsHoldsBack(_panelHasFocus, _compact, _panelOpen); }
    bool refreshing() const { return _refreshing; }
    bool groupingFocused() const { return _groupingFocused; }
    bool grouping() const;
    QString refreshLabel() const;
    QString liveExplanation() const;
    QString updatedAt() const;
    SettingsMenuModel *menu() const { return _menu; }
    SettingsOptionsModel *languages() const { return _languages; }
    SettingsOptionsModel *formats() const { return _formats; }
    SettingsOptionsModel *lists() const { return _lists; }
    SettingsCategoriesModel *categories() const { return _categories; }
    AccountPanelController *account() const { return _account; }
    bool keyMode() const;
    // After the next frame, while the screen is open.
    void afterFrame(std::function<void()> action);

    // --- The frame ----------------------------------------------------------------------------------
    // A menu row took the focus.
    Q_INVOKABLE void focusItem(const QString &name);
    // A menu row was activated (OK or a click).
    Q_INVOKABLE void activateMenu(const QString &name);
    // The compact header's Back button.
    Q_INVOKABLE void backToMenu();
    // The navigator refused its back step.
    Q_INVOKABLE void backPressed();
    // The page closes: continuations that come later do nothing visible.
    Q_INVOKABLE void close();

    // --- The panels ---------------------------------------------------------------------------------
    Q_INVOKABLE void chooseLanguage(const QString &code);
    Q_INVOKABLE void chooseFormat(const QString &name);
    Q_INVOKABLE void focusFormat();
    Q_INVOKABLE void toggleGrouping();
    Q_INVOKABLE void focusGrouping();
    Q_INVOKABLE void toggleCategory(const QString &id);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void chooseList(int index);
    Q_INVOKABLE void changePin();
    Q_INVOKABLE void forgotPin();

    QCoro::Task<void> _refresh();
    QCoro::Task<void> _changePin();
    QCoro::Task<void> _forgotPin();

signals:
    void viewChanged();
    void frameChanged();
    void flagsChanged();
    void factsChanged();
    void textsChanged();
    // Put the focus on the panel's first control, when it has one on screen.
    void enterPanelRequested();
    // Put the focus on the selected item's menu row.
    void focusMenuRequested();
    void closeRequested();
    void toastRequested(const QString &title);

private:
    void _redraw();
    void _toast(const QString &key, const TrArgs &args = {});
    static bool _alive(const QPointer<SettingsController> &self) { return self && self->_open; }
    void _setSelected(SettingsItem item);
    QStringList _catalogIds(const QString &kind) const;

    SettingsDeps _deps;
    QPointer<QQuickItem> _view;
    SettingsMenuModel *_menu;
    SettingsOptionsModel *_languages;
    SettingsOptionsModel *_formats;
    SettingsOptionsModel *_lists;
    SettingsCategoriesModel *_categories;
    AccountPanelController *_account;
    SettingsItem _selected = SettingsItem::language;
    bool _open = true;
    bool _compact = false;
    bool _panelOpen = false;
    bool _panelHasFocus = false;
    bool _refreshing = false;
    bool _groupingFocused = false;
    QString _shownHideKind;  // the kind whose categories the model holds
};
