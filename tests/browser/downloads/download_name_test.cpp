#include "browser/downloads/download_name.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// 登录器.exe as a server of these sites sends it: GBK bytes.
const std::string kGbkName = "\xb5\xc7\xc2\xbc\xc6\xf7.exe";
const std::string kUrl = "http://dl.example/files/client.zip";

struct NameCase {
  std::string header;  // Content-Disposition as the server's bytes; empty: none
  std::string url;
  std::string expected;  // UTF-8
};

// clang-format off
TEST(SuggestedDownloadName, FollowsTheServersNameInOrderAndKeepsItInsideTheFolder) {
  const std::vector<NameCase> cases = {
      // filename* first: UTF-8 with percent escapes, with and without a language, any letter case.
      {"attachment; filename*=UTF-8''%E7%99%BB%E5%BD%95%E5%99%A8.exe", kUrl, "登录器.exe"},
      {"attachment; filename*=utf-8'zh-CN'%E7%99%BB%E5%BD%95%E5%99%A8.exe", kUrl, "登录器.exe"},
      {"attachment; filename=\"fallback.exe\"; filename*=UTF-8''%E7%99%BB.exe", kUrl, "登.exe"},
      {"attachment; filename*=UTF-8''a%20b.exe; filename=\"fallback.exe\"", kUrl, "a b.exe"},
      {"attachment; filename*=iso-8859-1'en'%A3%20rates.txt", kUrl, "£ rates.txt"},
      {"attachment; filename*=GBK''%B5%C7%C2%BC%C6%F7.exe", kUrl, "登录器.exe"},
      // An unreadable filename* gives way to filename.
      {"attachment; filename*=UTF-8''%E7%99.exe; filename=\"next.exe\"", kUrl, "next.exe"},
      {"attachment; filename*=UTF-8''%G1.exe; filename=\"next.exe\"", kUrl, "next.exe"},
      {"attachment; filename*=KOI8-R''%C1.exe; filename=\"next.exe\"", kUrl, "next.exe"},
      {"attachment; filename*=no-quotes.exe; filename=\"next.exe\"", kUrl, "next.exe"},
      // filename: UTF-8 when it is valid UTF-8, GBK otherwise.
      {"attachment; filename=\"登录器.exe\"", kUrl, "登录器.exe"},
      {"attachment; filename=\"" + kGbkName + "\"", kUrl, "登录器.exe"},
      {"attachment; filename=" + kGbkName, kUrl, "登录器.exe"},
      {"filename=" + kGbkName, kUrl, "登录器.exe"},
      // The same name after libsoup 3 replaced each byte run that is not UTF-8 with U+FFFD (its
      // bytes C2 BC happen to be UTF-8): what is left is kept, each replaced run one "_".
      {"attachment; filename=\"\xEF\xBF\xBD\xEF\xBF\xBD\xC2\xBC\xEF\xBF\xBD\xEF\xBF\xBD.exe\"", kUrl,
       "_\xC2\xBC_.exe"},
      // filename with percent escapes, as sites written for the home platform's browser send Chinese
      // names: decoded when the bytes are UTF-8, else GBK; kept as sent when they are neither.
      {"attachment; filename=\"%E6%B8%B8%E6%88%8F.zip\"", kUrl, "游戏.zip"},
      {"attachment; filename=%E6%B8%B8%E6%88%8F.zip", kUrl, "游戏.zip"},
      {"attachment; filename=\"%D3%CE%CF%B7.zip\"", kUrl, "游戏.zip"},
      {"attachment; filename=\"%d3%ce%cf%b7.zip\"", kUrl, "游戏.zip"},
      {"attachment; filename=\"%FF%FE.zip\"", kUrl, "%FF%FE.zip"},
      {"attachment; filename=\"100%.zip\"", kUrl, "100%.zip"},
      {"attachment; filename=\"50%25 off %E6%B8%B8.zip\"", kUrl, "50% off 游.zip"},
      {"attachment; filename=\"%2E%2E%2F%2E%2E%2Fevil.exe\"", kUrl, "evil.exe"},
      {"attachment; filename*=UTF-8''%E7%99%BB.exe; filename=\"%E6%B8%B8.zip\"", kUrl, "登.exe"},
      // Quoting: a token runs to ";", a quoted-string keeps ";" and takes escaped quotes.
      {"attachment; filename=plain.zip; size=10", kUrl, "plain.zip"},
      {"attachment; filename=\"semi;colon.zip\"", kUrl, "semi;colon.zip"},
      {"attachment; filename=\"say \\\"hi\\\".zip\"", kUrl, "say \"hi\".zip"},
      {"attachment; filename=\"back\\\\slash.zip\"", kUrl, "slash.zip"},
      {"attachment; filename=\"unterminated.zip", kUrl, "unterminated.zip"},
      {"attachment;filename = \"spaced.zip\" ", kUrl, "spaced.zip"},
      {"ATTACHMENT; FILENAME=\"upper.zip\"", kUrl, "upper.zip"},
      // Never outside the folder: separators, "..", leading dots, control characters.
      {"attachment; filename=\"../../.bashrc\"", kUrl, "bashrc"},
      {"attachment; filename=\"..\\\\..\\\\evil.exe\"", kUrl, "evil.exe"},
      {"attachment; filename=\"/etc/passwd\"", kUrl, "passwd"},
      {"attachment; filename=\"C:\\\\Program Files\\\\game\\\\setup.exe\"", kUrl, "setup.exe"},
      {"attachment; filename=\"a/b\\\\c.txt\"", kUrl, "c.txt"},
      {"attachment; filename=\"...hidden\"", kUrl, "hidden"},
      {"attachment; filename=\" . x.txt \"", kUrl, "x.txt"},
      {"attachment; filename=\"a..b.txt\"", kUrl, "a..b.txt"},
      {"attachment; filename=\"new\nline\ttab\x7f.txt\"", kUrl, "newlinetab.txt"},
      {"attachment; filename*=UTF-8''a%00b%0D%0A%C2%85c.txt", kUrl, "abc.txt"},
      {"attachment; filename*=UTF-8''..%2F..%2Fetc%2Fpasswd", kUrl, "passwd"},
      // Nothing usable in the header: the address's last segment, then the default name.
      {"attachment; filename=\"..\"", kUrl, "client.zip"},
      {"attachment; filename=\"dir/\"", kUrl, "client.zip"},
      {"attachment; filename=\"\"", kUrl, "client.zip"},
      {"attachment", kUrl, "client.zip"},
      {"", kUrl, "client.zip"},
      {"", "http://dl.example/get/patch.rar?id=7&k=a/b.exe#part", "patch.rar"},
      {"", "http://dl.example/%E7%99%BB%E5%BD%95%E5%99%A8.exe", "登录器.exe"},
      {"", "http://dl.example/%B5%C7%C2%BC%C6%F7.exe", "登录器.exe"},
      {"", "http://dl.example/100%.zip", "100%.zip"},
      {"", "http://dl.example/a%2F..%2F.profile", "profile"},
      {"", "http://dl.example/files/", "download"},
      {"", "http://dl.example", "download"},
      {"", "http://dl.example?x=a.exe", "download"},
      {"", "", "download"},
      {"attachment; filename=\"...\"", "http://dl.example/", "download"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(SuggestedDownloadName(c.header, c.url), c.expected) << "header: " << c.header << "\nurl: " << c.url;
  }
}
// clang-format on

// A saved name must fit the file system's 255 bytes with ".N.part" and the engine's ".wkdownload"
// beside it, whatever the server sends: a short extension survives the cut, a long one is cut with
// the rest, since keeping it whole could exceed the limit on its own.
TEST(SafeFileName, ShortensLongNamesAtACharacterAndKeepsAShortExtension) {
  std::string han;
  for (int i = 0; i < 100; ++i) han += "登";  // 300 bytes
  const std::string a300(300, 'a');
  const std::string x300(300, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"short.exe", "short.exe"},
      {han + ".exe", han.substr(0, 195) + ".exe"},  // 65 whole characters
      {a300, std::string(kLongestDownloadName, 'a')},
      {a300 + ".tar.gz", std::string(197, 'a') + ".gz"},
      // The longest extension kept is 16 bytes with its dot; one byte more and it is cut.
      {a300 + "." + std::string(15, 'b'), std::string(184, 'a') + "." + std::string(15, 'b')},
      {a300 + "." + std::string(16, 'b'), std::string(kLongestDownloadName, 'a')},
      {"name." + x300, "name." + std::string(195, 'x')},
      {"a." + han, "a." + han.substr(0, 198)},  // cut after a whole character
      {"a." + han.substr(0, 299), "a." + han.substr(0, 198)},
  };
  for (const auto& [name, expected] : cases) {
    const std::string safe = SafeFileName(name);
    EXPECT_EQ(safe, expected) << name;
    EXPECT_LE(safe.size(), kLongestDownloadName) << name;
  }
}

TEST(SuggestedDownloadName, ALongNameFromTheServerIsShortened) {
  const std::string a300(300, 'a');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"attachment; filename=\"" + a300 + "\"", std::string(kLongestDownloadName, 'a')},
      {"attachment; filename=\"setup." + a300 + "\"", "setup." + std::string(194, 'a')},
      {"attachment; filename*=UTF-8''" + a300 + ".exe", std::string(196, 'a') + ".exe"},
  };
  for (const auto& [disposition, expected] : cases) {
    EXPECT_EQ(SuggestedDownloadName(disposition, kUrl), expected) << disposition;
  }
}

TEST(HeaderBytes, UndoesTheEnginesLatin1ReadingOfTheHeader) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // What the engine handed over for a filename sent as GBK and as UTF-8 bytes.
      {"\xc2\xb5\xc3\x87\xc3\x82\xc2\xbc\xc3\x86\xc3\xb7.exe", kGbkName},
      {"\xc3\xa7\xc2\x99\xc2\xbb.exe", "\xe7\x99\xbb.exe"},
      {"attachment; filename=plain.zip", "attachment; filename=plain.zip"},
      {"", ""},
      // Characters beyond Latin-1 cannot have come that way: unchanged.
      {"登录器.exe", "登录器.exe"},
      // Not UTF-8 at all: unchanged.
      {kGbkName, kGbkName},
  };
  for (const auto& [engine_text, bytes] : cases) EXPECT_EQ(HeaderBytes(engine_text), bytes) << engine_text;
}

}  // namespace
}  // namespace quorvel
