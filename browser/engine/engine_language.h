#pragma once

namespace quorvel {

// The engine speaks to the user in its own texts (the sign-in dialog; a page's script dialogs are the
// program's own, browser/pages/): they follow the user's language, as the browser's did on the
// system it was made for. The toolkit sets no locale for the program, so the messages locale is taken
// from the environment here. Only messages: numbers and character handling stay as they were. Call
// once at start-up, before the first view.
void UseUserLanguageForEngineTexts();

}  // namespace quorvel
