#include "ui/screens/details/details_page.h"

#include "app/session/app_session.h"
#include "ui/content/content_rules.h"
#include "ui/session/session_face.h"
#include "ui/strings/tav_strings.h"

QStringList detailsTagLabels(const QStringList &tags)
{
    QStringList out;
    for (const QString &tag : tags)
        out.append(versionLabel(tag));
    return out;
}

DetailsPage::DetailsPage(QObject *parent)
    : QObject(parent),
      _buttons(new DetailsButtonsModel(this)),
      _versions(new DetailsButtonsModel(this)),
      _cast(new DetailsButtonsModel(this)),
      _similar(new DetailsPostersModel(this))
{
    connect(Strings::changes(), &StringsCore::langChanged, this, &DetailsPage::refresh);
}

DetailsPage::~DetailsPage()
{
    _open = false;
    disconnect(_sessionConnection);
    disconnect(_catalogConnection);
}

void DetailsPage::setDeps(DetailsDeps deps)
{
    disconnect(_sessionConnection);
    _session = deps.session ? deps.session : SessionFace::instance()->session();
    if (_session)
        _sessionConnection = connect(_session, &AppSession::changed, this, &DetailsPage::refresh);
    refresh();
}

void DetailsPage::_watchCatalog()
{
    // The loader tells the catalog of a part that arrived; the session may not notify for it.
    Catalog *cat = _session ? _session->catalog.get() : nullptr;
    if (_catalogWatched == cat)
        return;
    disconnect(_catalogConnection);
    _catalogWatched = cat;
    if (cat)
        _catalogConnection = connect(cat, &Catalog::changed, this, &DetailsPage::refresh);
}

void DetailsPage::refresh()
{
    if (!_open)
        return;
    _watchCatalog();
    _build();
}

void DetailsPage::close()
{
    if (!_open)
        return;
    _open = false;
    disconnect(_sessionConnection);
    disconnect(_catalogConnection);
}

void DetailsPage::_setHeader(const DetailsHeader &header)
{
    if (_header == header)
        return;
    _header = header;
    emit headerChanged();
}

void DetailsPage::_setLines(const QStringList &lines)
{
    if (_lines == lines)
        return;
    _lines = lines;
    emit linesChanged();
}

void DetailsPage::_setCredits(const QString &director, const QString &cast)
{
    const QList<DetailsButton> buttons = detailsCastButtons(director, cast);
    _creditNames.clear();
    for (const DetailsButton &b : buttons)
        _creditNames.append(b.label);
    _cast->setRows(buttons);
}

void DetailsPage::openVersion(int index)
{
    const QVariant arg = _open ? _versionArg(index) : QVariant();
    if (arg.isValid())
        emit openTitleRequested(arg, true);
}

void DetailsPage::openSimilar(int index)
{
    const QVariant arg = _open ? _similarArg(index) : QVariant();
    if (arg.isValid())
        emit openTitleRequested(arg, false);
}

void DetailsPage::openCredit(int index)
{
    if (_open && index >= 0 && index < _creditNames.size())
        emit openSearchRequested(_creditNames[index]);
}

void DetailsPage::_toggleFavorite(const QString &kind, const QString &id)
{
    if (!_open || !_session || id.isEmpty())
        return;
    _session->prefs.toggleFavorite(kind, id);
    _session->notify();
}
