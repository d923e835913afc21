/*
 * Turns the failure page's actions into addresses, and a navigation to such an address back into
 * an action. Both directions take the names from ActionName, so they cannot drift apart, and
 * Offers then has the last word.
 */
#include "browser/errors/failure_action.h"

namespace quorvel {
namespace {

std::string_view ActionName(FailureAction action) {
  switch (action) {
    case FailureAction::Retry:
      return "retry";
    case FailureAction::Back:
      return "back";
    case FailureAction::Reveal:
      return "advanced";
    case FailureAction::Proceed:
      return "proceed";
    case FailureAction::None:
      break;
  }
  return {};
}

bool Offers(const FailureOffer& offer, FailureAction action) {
  switch (action) {
    // Retry has no field in FailureOffer: it is accepted whatever the offer holds.
    case FailureAction::Retry:
      return true;
    case FailureAction::Back:
      return offer.back;
    case FailureAction::Reveal:
      return offer.reveal;
    case FailureAction::Proceed:
      return offer.proceed;
    case FailureAction::None:
      break;
  }
  return false;
}

}  // namespace

std::string ActionAddress(std::string_view page_base, FailureAction action) {
  return std::string(page_base).append(ActionName(action));
}

FailureAction ChooseFailureAction(std::string_view target, std::string_view page_base,
                                  const FailureOffer& offer, bool user_gesture) {
  // Every target starts with an empty base, so that case needs its own test.
  if (!user_gesture || page_base.empty() || !target.starts_with(page_base)) return FailureAction::None;
  std::string_view name = target.substr(page_base.size());
  // A form's GET adds a query, empty as the buttons have no fields.
  name = name.substr(0, name.find('?'));
  for (const FailureAction action :
       {FailureAction::Retry, FailureAction::Back, FailureAction::Reveal, FailureAction::Proceed}) {
    if (name == ActionName(action)) return Offers(offer, action) ? action : FailureAction::None;
  }
  return FailureAction::None;
}

}  // namespace quorvel
