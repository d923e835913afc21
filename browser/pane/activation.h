#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/sitelist/site_entry.h"

namespace quorvel {

// What a double-click on an entry does to the browser pane.
struct PaneAction {
  enum class Kind { Nothing, NavigateTo, ShowBuiltInIndex, Refuse };
  Kind kind = Kind::Nothing;
  std::string address;  // GBK bytes, for NavigateTo and Refuse

  friend bool operator==(const PaneAction&, const PaneAction&) = default;
};

// The decision from the record's Access, Url and Name, the publisher's host and port, and
// whether the list came from the publisher at this start. An address the pane may not open
// (IsWebAddress) is refused.
PaneAction DecideActivation(const TSiteEntry& entry, std::string_view publisher_host,
                            std::uint16_t publisher_port, bool online);

// The window caption naming an activated entry, as GBK bytes.
std::string ActivationCaption(const TSiteEntry& entry);

}  // namespace quorvel
