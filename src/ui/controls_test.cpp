#include <gtest/gtest.h>

#include <algorithm>

#include "ui/errors.h"
#include "ui/testing/ui_test_support.h"

namespace uitest {
namespace {

class ControlsTest : public HeadlessApplicationTest {
 protected:
  ControlsTest() { app->CreateForm(form); }
  // Positions in the log of the first entry equal to `entry`; -1 if none.
  int LogIndex(const std::string& entry) const {
    const auto& log = backend.Log();
    auto found = std::find(log.begin(), log.end(), entry);
    return found == log.end() ? -1 : static_cast<int>(found - log.begin());
  }
  TTestForm* form = nullptr;
};

// Headless metric: bold characters of a -20 font are 11 px wide and 24 high,
// of a -16 font 9 px wide and 19 high.
TEST_F(ControlsTest, AutoSizeLabelsFitTheirCaptionKeepingTheirAnchorEdge) {
  EXPECT_EQ(form->Label1->Left(), 10);
  EXPECT_EQ(form->Label1->Width(), 5 * 11);
  EXPECT_EQ(form->Label1->Height(), 24);
  EXPECT_EQ(form->Label2->Width(), 5 * 9);
  EXPECT_EQ(form->Label2->Left(), 150 - 5 * 9);  // right edge of the layout: 100 + 50
  EXPECT_EQ(form->Label2->Height(), 19);

  form->Label1->SetCaption("Much longer");
  form->Label2->SetCaption("X");
  EXPECT_EQ(form->Label1->Left(), 10);
  EXPECT_EQ(form->Label1->Width(), 11 * 11);
  EXPECT_EQ(form->Label2->Left() + form->Label2->Width(), 150);
  EXPECT_EQ(form->Label2->Width(), 9);
  form->Label2->SetCaption("");
  EXPECT_EQ(form->Label2->Width(), 9);  // room for one blank
  EXPECT_EQ(form->Label2->Left() + form->Label2->Width(), 150);
}

TEST_F(ControlsTest, LabelWithoutAutoSizeKeepsItsBounds) {
  form->Label1->SetAutoSize(false);
  form->Label1->SetCaption("Much longer");
  EXPECT_EQ(form->Label1->Width(), 55);
}

// Labels sit inside the panel's 2 px client edge: the panel's child at
// (10, 10) is at (12, 12) in the window.
TEST_F(ControlsTest, CaptionChangeRepaintsTheOldAndNewTextArea) {
  ui::HeadlessWindow* window = backend.NewestWindow();
  ASSERT_NE(window, nullptr);
  window->ClearInvalidated();
  form->Label1->SetCaption("Much longer");
  const auto& rects = window->Invalidated();
  auto has = [&](ui::Rect r) { return std::find(rects.begin(), rects.end(), r) != rects.end(); };
  EXPECT_TRUE(has(ui::Rect{12, 12, 12 + 55, 12 + 24}));
  EXPECT_TRUE(has(ui::Rect{12, 12, 12 + 121, 12 + 24}));
  window->ClearInvalidated();
  form->Label1->SetCaption("Much longer");
  EXPECT_TRUE(window->Invalidated().empty());
}

TEST_F(ControlsTest, EnabledTimerTicksEveryIntervalUntilTheRunEnds) {
  int ticks = 0;
  form->OnTimerAction = [&] {
    EXPECT_EQ(backend.NowMs(), 1000 * (ticks + 1));
    if (++ticks == 3) form->Close();
  };
  form->OnShowAction = [&] { form->Timer1->SetEnabled(true); };
  app->Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::Quit);
  EXPECT_EQ(LogIndex("window created"), 0);
  EXPECT_EQ(LogIndex("timer 1000 started"), 1);  // by OnShow, before the window is shown
  EXPECT_EQ(LogIndex("shown 412,344"), 2);
}

TEST_F(ControlsTest, IntervalChangeRestartsARunningTimer) {
  form->Timer1->SetEnabled(true);
  form->Timer1->SetInterval(250);
  EXPECT_EQ(backend.ActiveTimers(), 1);
  EXPECT_GE(LogIndex("timer 250 started"), 0);
  form->Timer1->SetEnabled(false);
  EXPECT_EQ(backend.ActiveTimers(), 0);
}

TEST_F(ControlsTest, NoSystemTimerRaisesOutOfResources) {
  backend.FailTimers(true);
  try {
    form->Timer1->SetEnabled(true);
    ADD_FAILURE() << "no error";
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), "Not enough timers available");
    const Exception& base = e;  // of the program's own family
    EXPECT_EQ(base.Message(), "Not enough timers available");
  }
  EXPECT_EQ(backend.ActiveTimers(), 0);
}

TEST_F(ControlsTest, ExceptionFromATickIsReportedAndTheTimerKeepsRunning) {
  int ticks = 0;
  form->OnTimerAction = [&] {
    if (++ticks == 1) throw Exception("tick failed");
    form->Close();
  };
  form->Timer1->SetEnabled(true);
  app->Run();
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "tick failed");
  EXPECT_EQ(backend.MessageBoxes()[0].openedAtMs, 1000);
  EXPECT_EQ(backend.NowMs(), 2000);
}

// Ticks that fall due while a report is open are held back, so a handler
// failing on every tick cannot open reports on top of one another.
TEST_F(ControlsTest, TicksAreHeldBackWhileAReportIsOpen) {
  backend.SetMessageBoxOpenMs(2500);
  std::vector<long long> ran;
  form->OnTimerAction = [&] {
    ran.push_back(backend.NowMs());
    if (ran.size() == 1) throw Exception("tick failed");
    form->Close();
  };
  form->Timer1->SetEnabled(true);
  app->Run();
  EXPECT_EQ(ran, (std::vector<long long>{1000, 4000}));
  EXPECT_EQ(backend.MaxMessageBoxDepth(), 1);
  EXPECT_EQ(std::count(backend.Log().begin(), backend.Log().end(), "tick"), 4);
}

TEST_F(ControlsTest, DestroyingTheFormStopsTheTimerBeforeTheWindowGoes) {
  form->Timer1->SetEnabled(true);
  DestroyApplication();
  int stopped = LogIndex("timer stopped");
  int destroyed = LogIndex("window destroyed");
  ASSERT_GE(stopped, 0);
  EXPECT_LT(stopped, destroyed);
  EXPECT_EQ(backend.ActiveTimers(), 0);
}

TEST(Components, OwnerDestroysWhatItOwnsAndOwnedOnesLeaveTheirOwner) {
  struct Probe : TComponent {
    Probe(TComponent* owner, std::vector<std::string>& log, std::string name)
        : TComponent(owner), log_(log) {
      Name = std::move(name);
    }
    ~Probe() override { log_.push_back(Name); }
    std::vector<std::string>& log_;
  };
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, log, "owner");
  new Probe(owner, log, "first");
  auto* second = new Probe(owner, log, "second");
  new Probe(second, log, "grandchild");
  auto* third = new Probe(owner, log, "third");
  EXPECT_EQ(owner->FindComponent("third"), third);
  delete third;
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("third"), nullptr);
  delete owner;
  EXPECT_EQ(log, (std::vector<std::string>{"third", "owner", "second", "grandchild", "first"}));
}

}  // namespace
}  // namespace uitest
