// Which of the program's pages a view shows, by the document that committed: only that page's buttons
// act, whatever happened to pages handed to the engine after it.
#include "browser/errors/shown_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr char kA[] = "quorvel-failure://aaaa/";
constexpr char kB[] = "quorvel-failure://bbbb/";
constexpr char kC[] = "quorvel-failure://cccc/";

enum PageEvent { Handed, Committed };

TEST(ShownPage, IsThePageWhoseOwnDocumentCommittedLast) {
  const struct {
    PageEvent what;
    const char* base;   // the page handed, or the document that committed, by its base
    const char* shown;  // the page whose buttons act afterwards; "" for none
  } steps[] = {
      {Handed, kA, ""},  // on its way: the page on screen is still the site's
      {Committed, kA, kA},
      // The next page's load is cancelled before it commits (Retry failed again, then Escape, a new
      // entry, the page's process ended): the page on screen keeps working buttons.
      {Handed, kB, kA},
      {Handed, kC, kA},
      {Committed, kC, kC},
      // A site's document takes the view, even while a page of the program's was on its way.
      {Handed, kA, kC},
      {Committed, "https://a.example/", ""},
      {Committed, kA, ""},  // an old page's base is no page shown
      {Handed, kB, ""},
      {Committed, kB, kB},
      {Committed, kB, ""},  // a page commits once
  };
  ShownPage<std::string> shown;
  int index = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(index++);
    if (step.what == Handed)
      shown.Handed(step.base, std::string("page ") + step.base);
    else
      shown.Committed(step.base);
    EXPECT_EQ(shown.ShownBase(), step.shown);
    EXPECT_EQ(shown.Shown() ? *shown.Shown() : "", *step.shown ? std::string("page ") + step.shown : "");
  }
}

}  // namespace
}  // namespace quorvel
