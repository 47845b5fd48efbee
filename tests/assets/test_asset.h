// Asset kinds for the tests of the asset model, and a recorder of link events.
#pragma once

#include <functional>
#include <vector>

#include "assets/assets.h"

namespace ovr::test {

/// An asset kind with one number of data that it can copy, and a count of
/// its releases from memory.
class TTestAsset : public TovAsset {
  OVR_CLASS(TTestAsset)

 public:
  explicit TTestAsset(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                      TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

  int Data() const noexcept { return FData; }
  void SetData(int data) {
    if (data == FData) return;
    FData = data;
    Change();
  }
  void ReleaseFromMemory() override {
    ++ReleasedFromMemory;
    TovAsset::ReleaseFromMemory();
  }
  bool IsEmpty() const override { return Empty; }

  int ReleasedFromMemory = 0;
  bool Empty = false;

 protected:
  TovAssetType GetType() const override { return "test"; }
  void DoAssign(const TovAsset& asset) override {
    SetData(dynamic_cast<const TTestAsset&>(asset).FData);
  }
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override {
    return Make<TTestAsset>(name, platform, deviceClass);
  }

 private:
  int FData = 0;
};

/// An asset kind without a copy of its own.
class TPlainAsset : public TovAsset {
  OVR_CLASS(TPlainAsset)

 public:
  explicit TPlainAsset(TovAssetName name = {}, TovPlatform platform = TovPlatform::Universal,
                       TovDeviceClass deviceClass = TovDeviceClass::Universal)
      : TovAsset(std::move(name), platform, deviceClass) {}

 protected:
  TovAssetType GetType() const override { return "plain"; }
  Owned<TovAsset> CreateSameKind(const TovAssetName& name, TovPlatform platform,
                                 TovDeviceClass deviceClass) const override {
    return Make<TPlainAsset>(name, platform, deviceClass);
  }
};

/// Adds a test asset to `manager` and gives it.
inline TTestAsset* AddTestAsset(TovAssetsManager& manager, const TovAssetName& name,
                                TovPlatform platform = TovPlatform::Universal,
                                TovDeviceClass deviceClass = TovDeviceClass::Universal) {
  return static_cast<TTestAsset*>(manager.Add(Make<TTestAsset>(name, platform, deviceClass)));
}

/// Records the assets a link reports, and runs an optional action on each.
class TLinkRecorder : public TObject {
 public:
  void OnChange(TObject* sender, TovAsset* asset) {
    (void)sender;
    Assets.push_back(asset);
    if (Action) Action(asset);
  }
  TovAssetLink::TovAssetLinkChangedEvent Event() {
    return TovAssetLink::TovAssetLinkChangedEvent::Bind<&TLinkRecorder::OnChange>(this);
  }

  std::vector<TovAsset*> Assets;
  std::function<void(TovAsset*)> Action;
};

}  // namespace ovr::test
