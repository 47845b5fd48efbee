/*
 * Fake animations write their steps as "name:step" into a journal shared with the service. The
 * fake service records each creation request with its kind, control and parameters, and returns a
 * new fake animation bound to that control and journal. Tests read Requests and Journal to see
 * what was asked for and in what order.
 */
#include "tests/support/ui/fake_animation_service.h"

namespace ovr::fakes {

void TFakeAnimation::Note(const std::string& step) {
  // Without a journal the step is dropped.
  if (Journal) Journal->push_back(Name() + ":" + step);
}

void TFakeAnimation::EndPass() {
  // Running is cleared before DoFinishPass, so code that DoFinishPass calls sees the animation as
  // stopped.
  Running = false;
  DoFinishPass();
}

void TFakeAnimation::DoStart() {
  Running = true;
  Note(IsReversed() ? "start reversed" : "start");
  // With EndsAtOnce the pass ends inside DoStart, right after "start" is noted.
  if (EndsAtOnce) EndPass();
}

void TFakeAnimation::DoStop() {
  Running = false;
  Note("stop");
}

void TFakeAnimation::SetFinalValue() {
  Note("final");
  // The final value is written only when a target is set, after "final" is noted.
  if (FinalValueTarget) *FinalValueTarget = FinalValue;
}

void TFakeAnimation::DoFinish() {
  Note("finish");
}

Owned<TovAnimation> TFakeAnimationService::Record(const char* kind, TComponent* control,
                                                  TParams params) {
  Requests.push_back({kind, control, params});
  // Each request gets a fresh animation that shares the service's journal.
  return Make<TFakeAnimation>(control, Journal);
}

Owned<TovAnimation> TFakeAnimationService::CreateOpacityAnimation(
    TComponent* control, const TovOpacityAnimationParams& params) {
  return Record("opacity", control, params);
}

Owned<TovAnimation> TFakeAnimationService::CreateBoundsAnimation(
    TComponent* control, const TovBoundsAnimationParams& params) {
  return Record("bounds", control, params);
}

Owned<TovAnimation> TFakeAnimationService::CreateScaleAnimation(
    TComponent* control, const TovPointAnimationParams& params) {
  return Record("scale", control, params);
}

Owned<TovAnimation> TFakeAnimationService::CreateRotationAnimation(
    TComponent* control, const TovRotationAnimationParams& params) {
  return Record("rotation", control, params);
}

Owned<TovAnimation> TFakeAnimationService::CreateTranslationAnimation(
    TComponent* control, const TovPointAnimationParams& params) {
  return Record("translation", control, params);
}

Owned<TovAnimation> TFakeAnimationService::CreatePositionAnimation(
    TComponent* control, const TovPointAnimationParams& params) {
  return Record("position", control, params);
}

}  // namespace ovr::fakes
