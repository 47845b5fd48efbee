// A fake of the layout direction service.
#pragma once

#include "foundation/platform.h"

namespace ovr::fakes {

/// Answers with the direction it is given (any byte, also one outside the
/// enumeration) and counts the questions.
class TFakeLayoutDirectionService : public TInterfacedObject<IOVRLayoutDirectionService> {
 public:
  using TInterface = IOVRLayoutDirectionService;

  TovLayoutDirection GetLayoutDirection() override {
    ++Requests;
    return Direction;
  }

  TovLayoutDirection Direction = TovLayoutDirection::RightToLeft;
  int Requests = 0;
};

}  // namespace ovr::fakes
