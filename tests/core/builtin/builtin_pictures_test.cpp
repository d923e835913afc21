// The pictures are SVG text drawn by wxWidgets' nanosvg, which draws paths, basic shapes and gradients
// and silently leaves out everything else; the window also hands the text over as a C string.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/builtin/builtin_content.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

TEST(BuiltInPictures, AreSvgThatTheToolkitDrawsWhole) {
  struct Picture {
    std::string_view name;
    std::string_view size;
  };
  for (const Picture& picture : {Picture{"ListPicture", "24"}, Picture{"MainIcon", "128"}}) {
    SCOPED_TRACE(picture.name);
    const auto bytes = FindResource("Picture", picture.name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.data()[bytes.size()], 0) << "no zero byte after the text";
    const std::string svg(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_EQ(svg.find('\0'), std::string::npos);

    const std::string size(picture.size);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size +
                       "\" viewBox=\"0 0 " + size + " " + size + "\""),
              std::string::npos);
    for (const std::string_view unsupported :
         {"<text"sv, "<filter"sv, "<style"sv, "class="sv, "<use"sv, "<image"sv, "<clipPath"sv, "<mask"sv,
          "<pattern"sv, "<foreignObject"sv, "<symbol"sv}) {
      EXPECT_EQ(svg.find(unsupported), std::string::npos) << unsupported;
    }
  }
}

}  // namespace
}  // namespace quorvel
