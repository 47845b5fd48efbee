// A component that logs the notifications it hears and acts once on the first
// one: the shape of user code that frees or moves components while its owner
// reports to the list.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/classes.h"

namespace ovr::test {

/// Logs what it hears as "<name> <insert|remove> <component>".
class TActingListener : public TComponent {
  OVR_PERSISTENT(TActingListener)

 public:
  TActingListener(TComponent* owner, std::vector<std::string>* log, const std::string& name)
      : TComponent(owner), FLog(log) {
    SetName(name);
  }
  std::function<void()> Act;

 protected:
  void Notification(TComponent* component, TOperation operation) noexcept override {
    FLog->push_back(Name() + (operation == TOperation::Insert ? " insert " : " remove ") +
                    component->Name());
    TComponent::Notification(component, operation);
    if (const std::function<void()> act = std::exchange(Act, nullptr)) act();
  }

 private:
  std::vector<std::string>* FLog;
};

inline constinit const TClassInfo TActingListener::StaticClassInfo =
    DescribeClass<TActingListener, TComponent>("Tests");

}  // namespace ovr::test
