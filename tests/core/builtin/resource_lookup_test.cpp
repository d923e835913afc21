/*
 * Checks the lookup of built-in items by type and name. Hits are compared with the table that
 * EmbeddedResources gives, searched here by exact spelling, so the expected item does not depend
 * on the lookup being tested. Misses must raise an Error whose message repeats the requested name
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/builtin/builtin_content.h"
#include "core/common/errors.h"
#include "resources/embedded_resources.h"

namespace quorvel {
namespace {

struct Lookup {
  std::string_view type;
  std::string_view name;
  std::string_view stored_type;
  std::string_view stored_name;
};

// Every spelling finds the one item stored under the program's own spelling, in place.
TEST(FindResource, IgnoresAsciiCaseAndUsesTheBytesInPlace) {
  const Lookup lookups[] = {
      {"DownFile", "Website_sffb", "DownFile", "Website_sffb"},
      {"DOWNFILE", "WEBSITE_SFFB", "DownFile", "Website_sffb"},
      {"downfile", "website_SFFB", "DownFile", "Website_sffb"},
      {"DownFile", "index", "DownFile", "index"},
      {"DOWNFILE", "INDEX", "DownFile", "index"},
      {"picture", "LISTPICTURE", "Picture", "ListPicture"},
      {"Picture", "mainicon", "Picture", "MainIcon"},
  };
  for (const Lookup& lookup : lookups) {
    SCOPED_TRACE(std::string(lookup.type) + "/" + std::string(lookup.name));
    const auto found = FindResource(lookup.type, lookup.name);
    const EmbeddedResource* stored = nullptr;
    for (const EmbeddedResource& item : EmbeddedResources()) {
      // The stored spelling is matched exactly, and the pointer stays null if the table has no
      // such item, which stops the test before it is dereferenced.
      if (item.type == lookup.stored_type && item.name == lookup.stored_name) stored = &item;
    }
    ASSERT_NE(stored, nullptr);
    // Equal addresses, not just equal contents, show that the result refers to the table's own
    // bytes and is no copy.
    EXPECT_EQ(found.data(), stored->bytes.data());
    EXPECT_EQ(found.size(), stored->bytes.size());
    EXPECT_FALSE(found.empty());
  }
}

// The message names the item as it was asked for, whatever part of the lookup missed.
TEST(FindResource, AbsentItemIsReportedWithTheNameAsAsked) {
  struct Miss {
    std::string_view type;
    std::string_view name;
    std::string_view message;
  };
  // "index" is stored under DownFile, so asking for it under Picture misses by type alone. The
  // empty name leaves two spaces in the message.
  const Miss misses[] = {
      {"DownFile", "Nope", "Resource Nope not found"},
      {"DownFile", "nOpE", "Resource nOpE not found"},
      {"DownFile", "Website", "Resource Website not found"},
      {"DownFile", "Website_sffb.txt", "Resource Website_sffb.txt not found"},
      {"DownFile", "", "Resource  not found"},
      {"Picture", "index", "Resource index not found"},
      {"DownFil", "index", "Resource index not found"},
  };
  for (const Miss& miss : misses) {
    try {
      FindResource(miss.type, miss.name);
      // A lookup that wrongly succeeds is recorded without leaving the loop, so the remaining rows
      // still run.
      ADD_FAILURE() << "found " << miss.type << "/" << miss.name;
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), miss.message);
    }
  }
}

}  // namespace
}  // namespace quorvel
