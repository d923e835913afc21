/*
 * Checks how errno values turn into the text of an InOutError, and that the error keeps its code.
 */
#include "core/common/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorvel {
namespace {

TEST(InOutMessageTest, NamesTheCommonFailuresAndNumbersTheRest) {
  // Codes without a wording of their own show their number, so the last rows rest on Linux errno
  // values, such as 11 for EWOULDBLOCK.
  const struct {
    int code;
    const char* message;
  } cases[] = {
      {ENOENT, "File not found"},      {ENOTDIR, "Invalid filename"},   {ENAMETOOLONG, "Invalid filename"},
      {EMFILE, "Too many open files"}, {ENFILE, "Too many open files"}, {EACCES, "File access denied"},
      {EPERM, "File access denied"},   {EWOULDBLOCK, "I/O error 11"},   {EIO, "I/O error 5"},
      {EISDIR, "I/O error 21"},
  };
  for (const auto& c : cases) EXPECT_EQ(InOutMessage(c.code), c.message) << "errno " << c.code;
}

TEST(InOutMessageTest, ErrorCarriesCodeAndMessage) {
  const InOutError error(EACCES);
  EXPECT_EQ(error.Code(), EACCES);
  EXPECT_STREQ(error.what(), "File access denied");
}

}  // namespace
}  // namespace quorvel
