// A concrete animation for tests, and a fake animation service that makes
// them and records what it was asked for.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "ui/animations.h"

namespace ovr::fakes {

/// A concrete animation whose passes end when the test says so. Every step
/// is noted in a journal as "<Name>:<step>".
class TFakeAnimation : public TovAnimation {
  OVR_CLASS(TFakeAnimation)

 public:
  TFakeAnimation(TComponent* control, std::vector<std::string>* journal = nullptr)
      : TovAnimation(control), Journal(journal) {}
  ~TFakeAnimation() override {
    if (FreedFlag) *FreedFlag = true;
  }

  /// A start is pending or a pass runs.
  bool IsActive() const override { return TovAnimation::IsActive() || Running; }
  /// The platform reports the end of the running pass.
  void EndPass();

  std::vector<std::string>* Journal;  ///< not owned; may be null
  bool Running = false;
  /// Ends every pass inside its own start, as a pass of no length would.
  bool EndsAtOnce = false;
  /// Where `SetFinalValue` writes `FinalValue`; may be null.
  int* FinalValueTarget = nullptr;
  int FinalValue = 0;
  /// Set to true when the animation is freed; may be null.
  bool* FreedFlag = nullptr;

 protected:
  void DoStart() override;
  void DoStop() override;
  void SetFinalValue() override;
  void DoFinish() override;

 private:
  void Note(const std::string& step);
};

/// Makes `TFakeAnimation`s and records each request with its parameters.
class TFakeAnimationService : public TInterfacedObject<IOVRAnimationService> {
 public:
  using TInterface = IOVRAnimationService;
  using TParams = std::variant<TovOpacityAnimationParams, TovBoundsAnimationParams,
                               TovRotationAnimationParams, TovPointAnimationParams>;
  struct TRequest {
    std::string Kind;  ///< "opacity", "bounds", "scale", "rotation", "translation", "position"
    TComponent* Control;
    TParams Params;
  };

  Owned<TovAnimation> CreateOpacityAnimation(TComponent* control,
                                             const TovOpacityAnimationParams& params) override;
  Owned<TovAnimation> CreateBoundsAnimation(TComponent* control,
                                            const TovBoundsAnimationParams& params) override;
  Owned<TovAnimation> CreateScaleAnimation(TComponent* control,
                                           const TovPointAnimationParams& params) override;
  Owned<TovAnimation> CreateRotationAnimation(TComponent* control,
                                              const TovRotationAnimationParams& params) override;
  Owned<TovAnimation> CreateTranslationAnimation(TComponent* control,
                                                 const TovPointAnimationParams& params) override;
  Owned<TovAnimation> CreatePositionAnimation(TComponent* control,
                                              const TovPointAnimationParams& params) override;
  int32_t GetDefaultDuration() override {
    ++DefaultDurationRequests;
    return DefaultDuration;
  }

  std::vector<TRequest> Requests;
  int32_t DefaultDuration = 250;
  int DefaultDurationRequests = 0;
  /// The journal the animations it makes write to; may be null.
  std::vector<std::string>* Journal = nullptr;

 private:
  Owned<TovAnimation> Record(const char* kind, TComponent* control, TParams params);
};

}  // namespace ovr::fakes
