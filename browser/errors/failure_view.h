#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel {

// Gives a view the program's own page for a load that fails, in place of the engine's bare line:
// what happened in the user's language, a Retry button, and for a certificate the engine refused, a
// warning with a button to continue to that site anyway.
//
// The buttons reach the program as navigations to an address of the program's own scheme that holds
// a token made for that one page, and only from a real click or key (a user gesture). The page's
// document has an origin of its own (its base address is that scheme with the token for host), so
// no site's script, in this view or another, can read the token: a site can neither imitate the
// buttons nor press them. Every navigation to the scheme is refused; one that carries the token of
// the page the view shows, from the user, is the user's decision.
//
// Continuing allows the certificate the engine reported for that host, kept by the program, on the
// view's context until the program ends.
void ShowFailurePages(WebKitWebView* view);

// Shows the program's page for a page whose process ended (ChooseEndedPage) in a view prepared with
// ShowFailurePages, naming `address`; its Retry opens that address again.
void ShowEndedPage(WebKitWebView* view, int termination_reason, bool ended_for_this_page,
                   const char* address);

// Whether a page of the program's (a failed load's page, the certificate warning, the empty page a
// dropped load is loaded again from) has been handed to the engine and has not committed yet. The
// engine passes it to the page's process only after a round trip through its network process, so a
// load asked for after it can reach the process first, and be replaced by it.
bool ProgramPageOnItsWay(WebKitWebView* view);

// The user asked the view for a new load: what the program still meant to show for the last one (the
// warning waiting for the engine's word on HSTS, the reload of a dropped load) gives way to it.
void NoteNewLoad(WebKitWebView* view);

}  // namespace quorvel
