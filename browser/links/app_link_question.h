#pragma once

#include <string>

class wxWindow;

namespace quorvel {

// The wx name of the question, by which tests find it.
inline constexpr char kAppLinkQuestionName[] = "quorvel-app-link-question";
// How long the question's go-ahead button stays unusable once it shows: a press aimed at the page
// (a double click, a key held) that lands on the question must not answer it.
inline constexpr int kAppLinkGoDelayMs = 1000;

// Asks the user, in a dialog of the program's own over `parent` (no page can reach it), whether to go
// ahead with a link to another application: `question` above `address`, shown exactly as it is and
// selectable, then Cancel and `go` ("Open", "Download"). Cancel is the default and has the focus;
// Escape and closing the dialog cancel; `go` can be pressed only after kAppLinkGoDelayMs. All texts
// are UTF-8. Returns whether the user chose to go ahead.
bool AskAboutAppLink(wxWindow* parent, const std::string& title, const std::string& question,
                     const std::string& address, const std::string& go);

}  // namespace quorvel
