#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quorvel {

// The text the error box shows for an error message: a "." is added unless the message is
// empty or its last byte sorts at or below "." (so "!", ")" or a quote end it as they stand).
std::string ErrorBoxText(std::string_view message);

// Shows the error box: modal, the application title as caption, a stop icon and one OK button.
void ShowErrorBox(std::string_view message);

// Tests watch the error box through this: while a presenter is set it receives the box's
// text instead of a modal box being shown. Pass nullptr to show real boxes again.
using ErrorBoxPresenter = std::function<void(const std::string& text)>;
void SetErrorBoxPresenter(ErrorBoxPresenter presenter);

}  // namespace quorvel
