// What the screens derive from the open catalog, started off the GUI thread as soon as the catalog or
// one of its parts arrives, so that a page opened afterwards finds it made: the home rows' lists and live
// row, the browser's entries of both kinds in their saved orders.
#pragma once

class AppSession;

void warmCatalog(AppSession *session);
