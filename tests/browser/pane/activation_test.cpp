/*
 * Checks what the pane does when a site entry is activated, and the caption that goes with it.
 * Entry builds a raw record, DecideActivation turns it, together with the publisher's host, port
 * and online state, into a PaneAction, and the result is compared with the expected kind and
 * address. A table covers the access kinds, odd texts and ports; a second loop runs the shared
 * list of refused addresses through the same decision. The tests share no changing state, so their
 * order does not matter.
 */
#include "browser/pane/activation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/browser/pane/refused_addresses.h"

namespace quorvel {

// GoogleTest finds this printer through the namespace of PaneAction, so it must stay outside the
// unnamed namespace below; otherwise failures would not be printed with it.
void PrintTo(const PaneAction& action, std::ostream* out) {
  // Indexed by the value of the kind, so the names must keep the order of the enumerators, and a
  // new kind needs its name at the matching place.
  static const char* const kKinds[] = {"Nothing", "NavigateTo", "ShowBuiltInIndex", "Refuse"};
  *out << kKinds[static_cast<int>(action.kind)];
  // An action without an address prints as its bare kind, so Navigate("") shows as NavigateTo
  // alone.
  if (!action.address.empty()) *out << "(\"" << action.address << "\")";
}

namespace {

using namespace std::string_view_literals;
using Kind = PaneAction::Kind;

constexpr std::string_view kHost = "sf.quorvel.example";

// A record as the loader makes it: zero-filled, each text copied into its field. A text may hold
// a zero byte, to show that bytes after it are not read.
TSiteEntry Entry(std::string_view name, std::string_view url, int32_t access) {
  TSiteEntry entry;
  // Gives every text shorter than its field its ending zero byte, since the copies below add none.
  std::memset(&entry, 0, sizeof entry);
  // The size counts bytes after an inner zero too, so "Ab\0cd" is stored whole and the code under
  // test has to stop at the zero. The minimum keeps a long text inside the field, but one that
  // fills it leaves no room for an ending zero.
  std::memcpy(entry.Name, name.data(), std::min(name.size(), sizeof entry.Name));
  std::memcpy(entry.Url, url.data(), std::min(url.size(), sizeof entry.Url));
  entry.Category = 0;
  entry.Access = access;
  return entry;
}

PaneAction Navigate(std::string address) { return {Kind::NavigateTo, std::move(address)}; }
// A refusal carries the address as well, so the comparison also checks that it comes back
// unchanged.
PaneAction Refuse(std::string address) { return {Kind::Refuse, std::move(address)}; }

// The name and address are views that do not own their bytes, so whatever a row points to must
// live as long as the table.
struct ActivationCase {
  const char* what;
  std::string_view name;
  std::string_view url;
  int32_t access;
  bool online;
  std::uint16_t port;
  PaneAction expected;
};

TEST(DecideActivation, FollowsTheAccessKindTheAddressAndWhetherTheListCameFromThePublisher) {
  // Named strings and not temporaries, because the rows hold only views of them.
  const std::string name31(31, 'n');
  // 4 + 55 + 4 = 63 bytes.
  const std::string url63 = "www." + std::string(55, 'u') + ".net";
  const std::vector<ActivationCase> cases = {
      // Access 0: the entry's own address, except the publisher's own entry while offline.
      {"direct, other site, offline", "Site", "www.site.example", 0, false, 80, Navigate("www.site.example")},
      {"direct, other site, online", "Site", "www.site.example", 0, true, 80, Navigate("www.site.example")},
      {"direct, publisher, online", "Pub", kHost, 0, true, 80, Navigate(std::string(kHost))},
      {"direct, publisher, offline", "Pub", kHost, 0, false, 80, {Kind::ShowBuiltInIndex, {}}},
      // Access 1: the publisher's page about the entry while online, else the entry's own address.
      {"page, online", "Site", "www.site.example", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/Site.html")},
      {"page, offline", "Site", "www.site.example", 1, false, 80, Navigate("www.site.example")},
      {"page, publisher's address, online", "Pub", kHost, 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/Pub.html")},
      {"page, publisher's address, offline", "Pub", kHost, 1, false, 80, Navigate(std::string(kHost))},
      // Any other access kind opens nothing.
      {"access 2, online", "Site", "www.site.example", 2, true, 80, {}},
      {"access 2, offline publisher", "Pub", kHost, 2, false, 80, {}},
      {"access -1", "Site", "www.site.example", -1, false, 80, {}},
      {"access INT_MIN", "Site", "www.site.example", INT_MIN, true, 80, {}},
      // The publisher's address is recognised only byte for byte.
      {"other letter case", "Pub", "SF.quorvel.example", 0, false, 80, Navigate("SF.quorvel.example")},
      {"with a scheme", "Pub", "http://sf.quorvel.example", 0, false, 80,
       Navigate("http://sf.quorvel.example")},
      {"with a trailing slash", "Pub", "sf.quorvel.example/", 0, false, 80, Navigate("sf.quorvel.example/")},
      {"a prefix of it", "Pub", "sf.quorvel.exampl", 0, false, 80, Navigate("sf.quorvel.exampl")},
      {"followed by bytes after the zero",
       "Pub",
       "sf.quorvel.example\0junk"sv,
       0,
       false,
       80,
       {Kind::ShowBuiltInIndex, {}}},
      // The texts are read up to the zero byte, names go into the page address as stored.
      {"empty name", "", "www.site.example", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/.html")},
      {"31-byte name", name31, "www.site.example", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/" + name31 + ".html")},
      {"name with bytes after the zero", "Ab\0cd"sv, "www.site.example", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/Ab.html")},
      {"Chinese name, GBK unescaped", "\xb4\xab\xc6\xe6 1", "www.site.example", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/\xb4\xab\xc6\xe6 1.html")},
      {"publisher on another port", "Site", "www.site.example", 1, true, 8080,
       Navigate("http://sf.quorvel.example:8080/sf_html/Site.html")},
      {"empty address", "Site", "", 0, true, 80, Navigate("")},
      {"63-byte address", "Site", url63, 0, false, 80, Navigate(url63)},
      // Only web addresses open: http, https, or no scheme (opened as http). Every other scheme is
      // refused, however the engine's URL parser would let it be spelt (kRefusedAddresses, below).
      {"http", "Site", "http://www.site.example/a", 0, false, 80, Navigate("http://www.site.example/a")},
      {"https in capitals", "Site", "HTTPS://www.site.example", 0, true, 80,
       Navigate("HTTPS://www.site.example")},
      {"host with a port", "Site", "www.site.example:8080/path", 0, false, 80,
       Navigate("www.site.example:8080/path")},
      {"bare host with a port", "Site", "localhost:8080", 0, false, 80, Navigate("localhost:8080")},
      {"address with a port", "Site", "127.0.0.1:8080", 0, false, 80, Navigate("127.0.0.1:8080")},
      {"page, other scheme, offline", "Site", "file:///etc/passwd", 1, false, 80,
       Refuse("file:///etc/passwd")},
      {"page, other scheme, online: the publisher's page", "Site", "file:///etc/passwd", 1, true, 80,
       Navigate("http://sf.quorvel.example/sf_html/Site.html")},
      {"other scheme, access 2", "Site", "file:///etc/passwd", 2, false, 80, {}},
  };
  for (const auto& c : cases) {
    // Names the row in a failure, as many rows differ only in access kind or online state.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecideActivation(Entry(c.name, c.url, c.access), kHost, c.port, c.online), c.expected);
  }
  // Run with access 0, where the entry's own address is used both online and offline; with access
  // 1 the online half would go to the publisher's page and test nothing about the address.
  for (const std::string_view address : test::kRefusedAddresses) {
    for (const bool online : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "refused address " << address << (online ? ", online" : ", offline"));
      // The address must come back byte for byte, with its blanks, tabs and letter case. An
      // address added to the list also has to fit the record's Url field, or Entry would cut it
      // and the comparison would fail.
      EXPECT_EQ(DecideActivation(Entry("Site", address, 0), kHost, 80, online), Refuse(std::string(address)));
    }
  }
}

// The bytes are written as escapes so that the expected text is GBK whatever encoding the source
// file has. The three calls use access kinds 0, 2 and 1, and none of them changes the caption.
TEST(ActivationCaption, NamesTheEntryBetweenFullWidthParenthesesInGbk) {
  // "Quorvel私服搜索工具（" and "）" in GBK.
  const std::string prefix = "Quorvel\xcb\xbd\xb7\xfe\xcb\xd1\xcb\xf7\xb9\xa4\xbe\xdf\xa3\xa8";
  const std::string suffix = "\xa3\xa9";
  // An empty name still leaves both parentheses.
  EXPECT_EQ(ActivationCaption(Entry("", "x", 0)), prefix + suffix);
  EXPECT_EQ(ActivationCaption(Entry("\xb4\xab\xc6\xe6\xcb\xbd\xb7\xfe", "x", 2)),
            prefix + "\xb4\xab\xc6\xe6\xcb\xbd\xb7\xfe" + suffix);
  // The sv suffix keeps the bytes after the zero in the argument; a plain literal would end at
  // "Ab" and prove nothing about where the name stops.
  EXPECT_EQ(ActivationCaption(Entry("Ab\0cd"sv, "x", 1)), prefix + "Ab" + suffix);
}

}  // namespace
}  // namespace quorvel
