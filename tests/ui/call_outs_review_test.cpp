// Call-outs that make a newer request while the caller still holds an older
// one: a layout pass whose presentation code sets bounds or measures anew,
// and an animation's finish whose owner starts it again. The newer request
// is the one that stands.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types_autorelease_pool.h"
#include "tests/ui/animation_fixture.h"
#include "tests/ui/controls_fixture.h"
#include "tests/ui/forms_fixture.h"

namespace ovr::test {
namespace {

using TId = TovControlMessage;

class CallOutsReview : public LayoutsTest {
 protected:
  /// The last bounds `control`'s presentation was sent.
  TRectF LastBounds(const TovControl* control) const {
    const auto sent = PresentationOf(control).ValuesOf<TRectF>(Msg(TId::Bounds));
    return sent.empty() ? TRectF{} : sent.back();
  }
  /// Runs `code` once, from the first message numbered `id` that `control`'s
  /// presentation gets after the call.
  void OnceOn(const TovControl* control, TId id, std::function<void()> code) {
    // Shared: the presentation runs a copy of its handler.
    auto done = std::make_shared<bool>(false);
    PresentationOf(control).OnMessage = [id, code = std::move(code), done](
                                            TTestPresentation&,
                                            const TTestPresentation::TRecord& record) {
      if (record.MsgID == Msg(id) && !std::exchange(*done, true)) code();
    };
  }
};

TEST_F(CallOutsReview, BoundsThatPresentationCodeSetsAnewAreTheOnesItHearsLast) {
  // The pass first sends every visited control its bounds, then runs the
  // handlers. Code run by one presentation's bounds message, or by the
  // bounds query of a control the pass does not lay out (a tagged one),
  // sets a control's bounds anew: that newer pass told the presentation,
  // and the older pass's bounds must not follow.
  struct TCase {
    const char* Name;
    const char* Acting;  ///< whose presentation runs the code
    TId On;              ///< on which message
    const char* Target;  ///< the control whose bounds the code sets
    bool Tagged;         ///< the target is tagged: not laid out
    bool OwnRealign;     ///< the target realigns; else A's new width lays the row out
  };
  const TCase cases[] = {
      {"a later sibling resized from an earlier one's bounds", "A", TId::Bounds, "C", false, false},
      {"a tagged control moved from its own bounds query as it realigns", "B", TId::AdjustBounds,
       "B", true, true},
      {"a tagged control moved from its own bounds query in its parent's pass", "B",
       TId::AdjustBounds, "B", true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TovLayout> row = MakeRow("ABC");
    TovControl* a = row->Controls()[0];
    auto named = [&](const char* name) {
      for (TovControl* child : row->Controls())
        if (child->Name() == name) return child;
      return static_cast<TovControl*>(nullptr);
    };
    TovControl* target = named(c.Target);
    // Any object will do: a tagged control is one the pass does not lay out.
    if (c.Tagged) target->SetTagObject(row.get());
    const TRectF wanted{7, 9, 87, 49};
    OnceOn(named(c.Acting), c.On, [&] { target->SetBounds(wanted); });
    ClearMessages();
    if (c.OwnRealign)
      target->Realign();
    else
      a->Size()->SetWidth(60);
    EXPECT_EQ(target->Size()->Width(), 80);
    EXPECT_EQ(LastBounds(target).Width(), target->Size()->Width());
    if (c.Tagged) {
      EXPECT_EQ(LastBounds(target), wanted);
    }
    for (TovControl* child : row->Controls()) PresentationOf(child).OnMessage = nullptr;
  }
}

TEST_F(CallOutsReview, AMeasurementTakenAnewByThePresentationIsTheOneLaidOut) {
  // An autosized item whose presentation, asked for its size, finds its
  // content changed (a font came late) and asks for a new layout: the
  // newer measurement is laid out, the one answered first is stale.
  Owned<TovLayout> row = MakeRow("AB");
  TovControl* a = row->Controls()[0];
  TTestPresentation& presentation = PresentationOf(a);
  TovMeasureSizeInfo first, second;
  first.Size = {10, 40};
  second.Size = {70, 40};
  presentation.Answer<TovMeasureSizeInfo>(Msg(TId::MeasureSize), first);
  OnceOn(a, TId::MeasureSize, [&] {
    presentation.Answer<TovMeasureSizeInfo>(Msg(TId::MeasureSize), second);
    a->Realign();
  });
  a->SetAutosize({TovSizeDimension::Width});
  EXPECT_EQ(a->Size()->Width(), 70);
  EXPECT_EQ(LastBounds(a).Width(), 70);
  EXPECT_EQ(LastBounds(row->Controls()[1]).Left, 70);
  presentation.OnMessage = nullptr;
}

using CallOutsReviewForms = FormsTest;

TEST_F(CallOutsReviewForms, AFrameSetWhileAFormLeavesFullScreenIsTheOneItKeeps) {
  // A form leaves full screen: the presentation hears it first, and its
  // code sets the form's bounds, or takes it back to full screen. The
  // bounds set then are newer than the saved frame; a frame saved on the way
  // back in is the one the form had before full screen, not the screen's.
  const TRectF frame{10, 20, 110, 220}, newer{5, 6, 55, 66};
  struct TCase {
    const char* Name;
    std::function<void(TovCustomForm& form)> Code;
    std::function<void(TovCustomForm& form)> Then;
    TRectF Expected;
  };
  const TCase cases[] = {
      {"bounds set", [&](TovCustomForm& form) { form.SetBounds(newer); }, [](TovCustomForm&) {},
       newer},
      {"back to full screen, then out again", [](TovCustomForm& form) { form.SetFullScreen(true); },
       [](TovCustomForm& form) { form.SetFullScreen(false); }, frame},
  };
  Owned<TovCustomForm> first = MakeForm("First");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Owned<TovCustomForm> form = MakeForm("F");
    form->SetFullScreen(false);
    form->SetBounds(frame);
    form->SetFullScreen(true);  // saves the frame
    form->Size()->SetSizeF(360, 640);
    TTestPresentation* presentation = nullptr;
    for (const auto& p : FFormPresentations->Presentations())
      if (p->Control == form.get()) presentation = p.get();
    ASSERT_TRUE(presentation);
    auto done = std::make_shared<bool>(false);
    presentation->OnMessage = [&, done](TTestPresentation&,
                                        const TTestPresentation::TRecord& record) {
      if (record.MsgID == Msg(TId::FullScreen) && !std::exchange(*done, true)) c.Code(*form);
    };
    form->SetFullScreen(false);
    c.Then(*form);
    presentation->OnMessage = nullptr;
    EXPECT_FALSE(form->FullScreen());
    EXPECT_EQ(form->Bounds(), c.Expected);
  }
}

/// An owner that starts a finished animation again, once.
class TRestartingOwner : public TObject, public TovMessageReceiver {
 public:
  void Dispatch(TovMessageRef message) override {
    if (message.MsgID != AnimationFinishedMessage || std::exchange(Restarted, true)) return;
    static_cast<TovMessage<TovAnimation*>*>(message.Record)->Value->Start();
  }
  bool Restarted = false;
};

using CallOutsReviewAnimations = TAnimationTest;

TEST_F(CallOutsReviewAnimations, AnOwnerThatStartsTheFinishedAnimationAgainKeepsTheRun) {
  // The owner hears of the finish and starts the animation again: the newer
  // run goes on, and neither it nor its control is handed to the pool by
  // the finish that the owner overtook.
  using O = TovAnimationOption;
  const struct {
    const char* Name;
    TovAnimationOptions Options;
  } cases[] = {
      {"released on finish", {O::ReleaseAnimationOnFinish}},
      {"its control released on finish", {O::ReleaseControlOnFinish}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool controlFreed = false, animationFreed = false;
    TAnimatedControl* const control = Make<TAnimatedControl>(&controlFreed).release();
    const Owned<TRestartingOwner> owner = Make<TRestartingOwner>();
    fakes::TFakeAnimation* const a = NewAnimation("a", control).release();
    a->FreedFlag = &animationFreed;
    a->SetOwner(owner.get());
    a->SetOptions(c.Options);
    a->Start();
    Advance();
    a->EndPass();
    EXPECT_TRUE(owner->Restarted);
    EXPECT_FALSE(TovAutoreleasePool::Contains(a));
    EXPECT_FALSE(TovAutoreleasePool::Contains(control));
    Drain();
    EXPECT_FALSE(animationFreed);
    EXPECT_FALSE(controlFreed);
    if (animationFreed || controlFreed) {
      // The run went with what the pool freed; what is left goes here.
      if (!animationFreed) Free(a);
      if (!controlFreed) Free(control);
      continue;
    }
    EXPECT_TRUE(a->IsActive());
    // The newer run ends as any run does.
    Advance();
    a->EndPass();
    Drain();
    EXPECT_EQ(animationFreed, c.Options.Contains(O::ReleaseAnimationOnFinish));
    EXPECT_EQ(controlFreed, c.Options.Contains(O::ReleaseControlOnFinish));
    if (!animationFreed) Free(a);
    if (!controlFreed) Free(control);
  }
}

}  // namespace
}  // namespace ovr::test
