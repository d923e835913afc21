#include "browser/pane/activation.h"

#include "browser/pane/address_text.h"
#include "core/common/gbk_text.h"
#include "core/refresh/publisher.h"

namespace quorvel {
namespace {

PaneAction Open(std::string address) {
  if (!IsWebAddress(address)) return {PaneAction::Kind::Refuse, std::move(address)};
  return {PaneAction::Kind::NavigateTo, std::move(address)};
}

}  // namespace

PaneAction DecideActivation(const TSiteEntry& entry, std::string_view publisher_host,
                            std::uint16_t publisher_port, bool online) {
  const std::string_view url = FieldText(entry.Url);
  switch (entry.Access) {
    case 0:
      // Only the publisher's own entry, written exactly as its host, has a built-in stand-in: the
      // introduction page, for when the publisher could not be reached at this start.
      if (url == publisher_host && !online) return {PaneAction::Kind::ShowBuiltInIndex, {}};
      return Open(std::string(url));
    case 1:
      if (!online) return Open(std::string(url));
      // The publisher keeps a page about the entry under the entry's name as stored: the name's GBK
      // bytes go into the address unescaped, and the engine encodes them as it opens the page.
      return Open(PageFolder(publisher_host, publisher_port) + std::string(FieldText(entry.Name)) + ".html");
    default:
      return {};
  }
}

std::string ActivationCaption(const TSiteEntry& entry) {
  return Utf8ToGbk("Quorvel私服搜索工具（") + std::string(FieldText(entry.Name)) + Utf8ToGbk("）");
}

}  // namespace quorvel
