#pragma once

class wxNotebook;

namespace quorvel {

// The right panel is narrow: the theme's roomy tab padding would push the second tab behind a
// scroll arrow, so the tabs get the padding their captions need and no more.
void UseCompactTabs(wxNotebook* tabs);

}  // namespace quorvel
