/*
 * Runs the redraw cycle the details pages share: a session or language change calls refresh(),
 * which has the derived class build everything again, and the header and lines signal only when
 * they differ. The session is followed from setDeps() on, which a derived class calls once it is
 * constructed. After close() the redraws, intents and favourite toggles here do nothing.
 */
#include "ui/screens/details/details_page.h"

#include "ui/canvas/frames.h"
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
    : QObject(parent), _buttons(new DetailsButtonsModel(this)), _versions(new DetailsButtonsModel(this)),
      _cast(new DetailsButtonsModel(this)), _similar(new DetailsPostersModel(this))
{
    connect(&_watch, &SessionWatch::changed, this, &DetailsPage::refresh);
    connect(Strings::changes(), &StringsCore::langChanged, this, &DetailsPage::refresh);
}

DetailsPage::~DetailsPage()
{
    // Closed first, so that a change signalled during the teardown cannot reach _build(), whose
    // override is already gone.
    _open = false;
    _watch.stop();
}

void DetailsPage::setDeps(DetailsDeps deps)
{
    // A second call does not keep earlier values: a member left null goes back to its default.
    _session = deps.session ? deps.session : SessionFace::instance()->session();
    _frames = deps.frames ? deps.frames : Frames::canvas();
    // The related rows follow the catalog order.
    _watch.setSession(_session,
                      SessionWatch::History | SessionWatch::Favourites | SessionWatch::Hidden | SessionWatch::Order);
    refresh();
}

void DetailsPage::refresh()
{
    if (!_open)
        return;
    _watch.followCatalog();
    _build();
}

void DetailsPage::close()
{
    if (!_open)
        return;
    _open = false;
    _watch.stop();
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
    // The names are kept in row order, from the same list as the rows, so that openCredit() can
    // search by index.
    _creditNames.clear();
    for (const DetailsButton &b : buttons)
        _creditNames.append(b.label);
    _cast->setRows(buttons);
}

void DetailsPage::openVersion(int index)
{
    // A closed page and a bad index both end as no title, and nothing is emitted.
    if (const std::optional<TitleRef> title = _open ? _versionArg(index) : std::nullopt)
        emit openTitleRequested(*title, true);
}

void DetailsPage::openSimilar(int index)
{
    if (const std::optional<TitleRef> title = _open ? _similarArg(index) : std::nullopt)
        emit openTitleRequested(*title, false);
}

void DetailsPage::openCredit(int index)
{
    if (_open && index >= 0 && index < _creditNames.size())
        emit openSearchRequested(_creditNames[index]);
}

void DetailsPage::_toggleFavorite(const QString &kind, const QString &id)
{
    // No redraw is asked for here: the watch covers favourites, so the change comes back through
    // refresh().
    if (!_open || !_session || id.isEmpty())
        return;
    _session->library().toggleFavorite(kind, id);
}
