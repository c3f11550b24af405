// The whole run of the program on the headless backend: construction, the
// first show, the ticks, the close and the failures around them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "app/testing/app_test_support.h"
#include "files/testing/failing_allocator.h"
#include "ui/errors.h"

namespace apptest {
namespace {

using Kind = ui::DrawCall::Kind;
using LoopEnd = ui::HeadlessBackend::LoopEnd;

const char* const kStart = "Installing Liveries ...........";

// A normal run: the merge before the window shows, "...Done..." after one
// second, the close after two, the centred position stored, exit status 0.
TEST_F(ProgramTest, NormalRunMergesShowsReportsClosesAndStoresTheCentredPosition) {
  bool checkedAtTimerStart = false;
  backend.onTimerStarted = [&] {
    checkedAtTimerStart = true;
    EXPECT_EQ(GetFile("aircraft.cfg"), kMerged);  // merged before the timer runs
    EXPECT_FALSE(backend.NewestWindow()->Visible());
  };
  bool checkedAtShow = false;
  backend.onShow = [&](ui::HeadlessWindow& window) {
    checkedAtShow = true;
    EXPECT_EQ(GetFile("aircraft.cfg"), kMerged);  // merged before visible
    EXPECT_FALSE(GetFile("core_tmp.cfg"));
    EXPECT_EQ(backend.NowMs(), 0);
    EXPECT_EQ(window.Left(), 302);
    EXPECT_EQ(window.Top(), 330);
  };
  backend.ScheduleAt(1500, [&] {  // between the first and the second tick
    EXPECT_EQ(Form1->Label1->Caption(), "...Done...");
    EXPECT_EQ(Form1->Label2->Caption(), "...Done...");
    EXPECT_EQ(Form1->Label3->Caption(), "Tarnwick");
    EXPECT_EQ(Form1->Label4->Caption(), "Tarnwick");
    EXPECT_TRUE(backend.NewestWindow()->Visible());
    EXPECT_FALSE(Stored("Top"));
    EXPECT_EQ(registry.OpenHandles(), 1);  // the store is open
  });

  EXPECT_EQ(RunProgram("--ignored arguments"), 0);

  EXPECT_TRUE(checkedAtTimerStart);
  EXPECT_TRUE(checkedAtShow);
  EXPECT_EQ(GetFile("aircraft.cfg"), kMerged);
  EXPECT_EQ(Stored("Program"), exePath);
  EXPECT_EQ(Stored("Top"), "330");
  EXPECT_EQ(Stored("Left"), "302");
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 1);
  EXPECT_EQ(RegistryCalls("SetValue", "Left"), 1);
  EXPECT_EQ(registry.OpenHandles(), 0);  // released by the close
  EXPECT_EQ(backend.LastLoopEnd(), LoopEnd::Quit);
  EXPECT_EQ(backend.NowMs(), 2000);
  EXPECT_EQ(CountInLog("tick"), 2);
  EXPECT_EQ(backend.ExitCode(), 0);
  EXPECT_TRUE(backend.MessageBoxes().empty());
  // The timer starts inside the show, before the window becomes visible.
  EXPECT_LT(LogIndex("window created"), LogIndex("timer 1000 started"));
  EXPECT_LT(LogIndex("timer 1000 started"), LogIndex("shown 302,330"));
  // Closing the main form neither hides nor destroys it; the process's end does.
  ASSERT_NE(Form1, nullptr);
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  EXPECT_EQ(LogIndex("window destroyed"), -1);
  EndProcess();
  EXPECT_LT(LogIndex("timer stopped"), LogIndex("window destroyed"));
}

TEST_F(ProgramTest, StoreIsUsedInTheOrderOfConstructionAndClose) {
  EXPECT_EQ(RunProgram(), 0);
  std::vector<std::string> calls;
  for (const std::string& line : registry.Log()) {
    if (line.rfind("SetValue", 0) == 0 || line.rfind("QueryValue", 0) == 0) calls.push_back(line);
  }
  const std::string key = kKey;
  EXPECT_EQ(calls,
            (std::vector<std::string>{"SetValue " + key + " Program", "QueryValue " + key + " Top",
                                      "QueryValue " + key + " Left", "SetValue " + key + " Top",
                                      "SetValue " + key + " Left"}));
}

// The constructor applies the stored position (or 40 and 60), yet the first
// show always centres the window; the centred position is what is stored.
struct Placement {
  ui::Size screen;
  std::optional<std::string> top, left;  // stored before the run
  int expectedLeft, expectedTop;
};

class PlacementTest : public ProgramTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, WindowIsShownCentredWhateverWasStored) {
  const Placement& p = GetParam();
  backend.SetScreenSize(p.screen);
  if (p.top) Store("Top", *p.top);
  if (p.left) Store("Left", *p.left);
  Application->CreateForm(Form1, env);
  EXPECT_EQ(Form1->Top(), p.top ? std::stoi(*p.top) : 40);
  EXPECT_EQ(Form1->Left(), p.left ? std::stoi(*p.left) : 60);
  EXPECT_FALSE(backend.NewestWindow()->Visible());
  Application->Run();
  EXPECT_EQ(backend.NewestWindow()->Left(), p.expectedLeft);
  EXPECT_EQ(backend.NewestWindow()->Top(), p.expectedTop);
  EXPECT_EQ(Stored("Left"), std::to_string(p.expectedLeft));
  EXPECT_EQ(Stored("Top"), std::to_string(p.expectedTop));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTest,
    ::testing::Values(Placement{{1024, 768}, std::nullopt, std::nullopt, 302, 330},
                      Placement{{1025, 768}, std::nullopt, std::nullopt, 302, 330},
                      Placement{{1024, 769}, std::nullopt, std::nullopt, 302, 330},
                      Placement{{1024, 768}, "-5000", "9000", 302, 330},
                      Placement{{1920, 1080}, "10", "20", 750, 486},
                      Placement{{400, 600}, std::nullopt, std::nullopt, 0, 246},
                      Placement{{800, 100}, std::nullopt, std::nullopt, 190, 0},
                      Placement{{420, 108}, std::nullopt, std::nullopt, 0, 0}));

// A merge that does not rebuild aircraft.cfg is reported as such on the
// first tick; everything else about the run stays the same.
struct MergeCase {
  const char* name;
  bool aircraft, core;
  const char* caption;
};

class MergeOutcomeTest : public ProgramTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeOutcomeTest, FirstTickTellsWhetherTheMergeRebuiltAircraftCfg) {
  const MergeCase& c = GetParam();
  if (!c.aircraft) std::filesystem::remove(FilePath("aircraft.cfg"));
  if (!c.core) std::filesystem::remove(FilePath("core.cfg"));
  std::string first1, first2;
  backend.ScheduleAt(1500, [&] {
    first1 = Form1->Label1->Caption();
    first2 = Form1->Label2->Caption();
  });
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(first1, c.caption);
  EXPECT_EQ(first2, c.caption);
  EXPECT_EQ(Form1->Label1->Caption(), c.caption);
  EXPECT_EQ(Form1->Label3->Caption(), "Tarnwick");
  EXPECT_EQ(backend.NowMs(), 2000);
  EXPECT_EQ(Stored("Top"), "330");
  EXPECT_EQ(Stored("Left"), "302");
  EXPECT_TRUE(backend.MessageBoxes().empty());
  if (!c.aircraft) {
    EXPECT_FALSE(GetFile("aircraft.cfg"));  // not created
  }
  if (!c.core) {
    EXPECT_EQ(GetFile("aircraft.cfg"), kAircraft);  // left untouched
  }
}

INSTANTIATE_TEST_SUITE_P(Files, MergeOutcomeTest,
                         ::testing::Values(MergeCase{"both", true, true, "...Done..."},
                                           MergeCase{"no_core", true, false, "...Failed..."},
                                           MergeCase{"no_aircraft", false, true, "...Failed..."}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ProgramTest, CloseRequestFromTheSystemBeforeTheSecondTickEndsTheRunTheSameWay) {
  backend.ScheduleCloseRequest(1500);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(CountInLog("tick"), 1);
  EXPECT_EQ(backend.NowMs(), 1500);
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 1);
  EXPECT_EQ(RegistryCalls("SetValue", "Left"), 1);
  EXPECT_EQ(Stored("Top"), "330");
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(Form1->Label1->Caption(), "...Done...");
  EXPECT_EQ(backend.LastLoopEnd(), LoopEnd::Quit);
}

// A failure while the form is created: one report, no window shown, no
// merge, no position written, exit status 0.
struct ConstructionFailure {
  const char* name;
  const char* message;
  void (*arrange)(ProgramTest&);
  bool formKept;  // only the window failed: the constructed form stays
};

class ConstructionFailureTest : public ProgramTest,
                                public ::testing::WithParamInterface<ConstructionFailure> {};

TEST_P(ConstructionFailureTest, IsReportedOnceAndNothingElseHappens) {
  const ConstructionFailure& c = GetParam();
  c.arrange(*this);
  EXPECT_EQ(RunProgram(), 0);
  ExpectOnlyTheReportOf(c.message);
  EXPECT_EQ(Form1 != nullptr, c.formKept);
  EndProcess();  // a form that was kept is destroyed now, its store closed unwritten
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ConstructionFailureTest,
    ::testing::Values(
        ConstructionFailure{"TopOfAnotherType", "Invalid data type for 'Top'",
                            [](ProgramTest& test) {
                              test.store.Put(kKey, "Top", settings::kRegDword,
                                             std::string("\x2a\0\0\0", 4));
                            },
                            false},
        ConstructionFailure{
            "KeyNotCreated", "Failed to create key Osterlin",
            [](ProgramTest& test) { test.registry.FailEvery("CreateKey", "Osterlin"); }, false},
        ConstructionFailure{
            "ProgramNotWritten", "Failed to set data for 'Program'",
            [](ProgramTest& test) { test.registry.FailEvery("SetValue", "Program"); }, false},
        ConstructionFailure{"NoLayout", "Layout TFORM1 not found",
                            [](ProgramTest& test) { test.layouts.clear(); }, false},
        ConstructionFailure{"DamagedLayout", "Layout TFORM1, line 1: expected 'object'",
                            [](ProgramTest& test) { test.layouts["TFORM1"] = "garbage"; }, false},
        ConstructionFailure{"NoWindow", "Error creating window",
                            [](ProgramTest& test) { test.backend.FailWindowCreation(true); },
                            true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ProgramTest, FailedConstructionReleasesTheStore) {
  store.Put(kKey, "Left", settings::kRegDword, std::string("\x2a\0\0\0", 4));
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(Stored("Program"), exePath);  // what was done before the failure stays
  EXPECT_EQ(registry.OpenHandles(), 0);
}

// No system timer: the error is reported, the window is still shown, keeps
// its start caption and stays until the system asks it to close.
TEST_F(ProgramTest, NoTimerIsReportedAndTheWindowWaitsForACloseRequest) {
  backend.FailTimers(true);
  backend.ScheduleCloseRequest(60000);
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "Not enough timers available");
  EXPECT_EQ(GetFile("aircraft.cfg"), kMerged);
  EXPECT_LT(LogIndex("box Not enough timers available"), LogIndex("shown 302,330"));
  EXPECT_EQ(Form1->Label1->Caption(), kStart);
  EXPECT_EQ(CountInLog("tick"), 0);
  EXPECT_EQ(backend.NowMs(), 60000);
  EXPECT_EQ(Stored("Top"), "330");
  EXPECT_EQ(registry.OpenHandles(), 0);
}

// The close fails once (a store write): reported, the window stays, the
// store stays open, and the next tick repeats the whole close, writes first.
TEST_F(ProgramTest, FailedCloseIsReportedAndRepeatedOnTheNextTick) {
  // The close's third registry call: CreateKey, OpenKey, then the SetValue of Top.
  backend.ScheduleAt(1500, [&] { registry.FailAt(3, false); });
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "Failed to set data for 'Top'");
  EXPECT_EQ(backend.MessageBoxes()[0].openedAtMs, 2000);
  EXPECT_EQ(backend.NowMs(), 3000);
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 2);
  EXPECT_EQ(RegistryCalls("SetValue", "Left"), 1);
  EXPECT_EQ(Stored("Top"), "330");
  EXPECT_EQ(Stored("Left"), "302");
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(backend.LastLoopEnd(), LoopEnd::Quit);
}

// While the report is open no tick is let in, so no second report stacks on
// it; the repeat comes with the first tick after it is dismissed.
TEST_F(ProgramTest, TicksWaitWhileTheReportOfAFailedCloseIsOpen) {
  backend.SetMessageBoxOpenMs(2500);
  backend.ScheduleAt(1500, [&] { registry.FailAt(3, false); });  // the SetValue of Top
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MaxMessageBoxDepth(), 1);
  EXPECT_EQ(backend.NowMs(), 5000);
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 2);
  EXPECT_EQ(Stored("Top"), "330");
}

// A close that keeps failing: three reports, one after another, then the run
// ends anyway, the store released without the position.
TEST_F(ProgramTest, CloseThatKeepsFailingEndsTheRunAfterTheThirdReport) {
  backend.SetMessageBoxOpenMs(700);
  backend.ScheduleAt(1500, [&] { registry.FailEvery("SetValue", "Top"); });
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(backend.MessageBoxes().size(), 3u);
  for (const auto& box : backend.MessageBoxes()) {
    EXPECT_EQ(box.text, "Failed to set data for 'Top'");
    EXPECT_EQ(box.depth, 1);
  }
  EXPECT_EQ(backend.MessageBoxes()[2].openedAtMs, 4000);
  EXPECT_EQ(RegistryCalls("SetValue", "Top"), 3);
  EXPECT_EQ(RegistryCalls("SetValue", "Left"), 0);
  EXPECT_FALSE(Stored("Top"));
  EXPECT_EQ(registry.OpenHandles(), 0);
  EXPECT_EQ(backend.LastLoopEnd(), LoopEnd::Quit);
  EXPECT_EQ(backend.ExitCode(), 0);
  EXPECT_EQ(CountInLog("tick"), 4);
}

// --- out of memory ------------------------------------------------------------

using files::FailingAllocations;

// `handler` with every allocation failing inside its calls `first` to `last`
// (counting from 1); its other calls run as they are.
template <class Handler>
Handler Starved(Handler handler, int first, int last) {
  auto calls = std::make_shared<int>(0);
  return [handler, calls, first, last](auto&&... args) {
    ++*calls;
    if (*calls < first || *calls > last) return handler(args...);
    FailingAllocations failing(FailingAllocations::kNthOnward);
    handler(args...);
  };
}

// Memory runs out inside a handler: the failure is reported as "Out of
// memory", once per failing call, and the run goes on as after any other
// failure of that handler.
struct StarvedHandler {
  const char* name;
  void (*starve)(TForm1& form);
  long long closeRequestAtMs;  // 0: none
  std::vector<long long> reportsAtMs;
  long long endMs;
  bool merged;
  bool positionStored;
};

class OutOfMemoryInAHandlerTest : public ProgramTest,
                                  public ::testing::WithParamInterface<StarvedHandler> {};

TEST_P(OutOfMemoryInAHandlerTest, IsReportedAndTheRunGoesOn) {
  const StarvedHandler& c = GetParam();
  backend.onWindowCreated = [&](ui::HeadlessWindow&) { c.starve(*Form1); };
  if (c.closeRequestAtMs) backend.ScheduleCloseRequest(c.closeRequestAtMs);
  EXPECT_EQ(RunProgram(), 0);
  std::vector<long long> reportsAtMs;
  for (const auto& box : backend.MessageBoxes()) {
    EXPECT_EQ(box.text, "Out of memory");
    EXPECT_EQ(box.caption, "Osterlin");
    reportsAtMs.push_back(box.openedAtMs);
  }
  EXPECT_EQ(reportsAtMs, c.reportsAtMs);
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  EXPECT_EQ(backend.LastLoopEnd(), LoopEnd::Quit);
  EXPECT_EQ(backend.NowMs(), c.endMs);
  EXPECT_EQ(GetFile("aircraft.cfg"), c.merged ? kMerged : kAircraft);
  EXPECT_EQ(Stored("Top"), c.positionStored ? std::optional<std::string>("330") : std::nullopt);
  EXPECT_EQ(registry.OpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, OutOfMemoryInAHandlerTest,
    ::testing::Values(
        // Before the merge and the timer: the window waits for a close request.
        StarvedHandler{"Show",
                       [](TForm1& f) { f.OnShow = Starved(f.OnShow, 1, 1); },
                       5000,
                       {0},
                       5000,
                       false,
                       true},
        // The second tick's close fails; the third tick's succeeds.
        StarvedHandler{"ClosingTick",
                       [](TForm1& f) { f.Timer1->SetOnTimer(Starved(f.Timer1->OnTimer(), 2, 2)); },
                       0,
                       {2000},
                       3000,
                       true,
                       true},
        StarvedHandler{"CloseRequest",
                       [](TForm1& f) { f.OnClose = Starved(f.OnClose, 1, 1); },
                       1500,
                       {1500},
                       2000,
                       true,
                       true},
        // Three failed closes end the run without the position.
        StarvedHandler{"EveryClose",
                       [](TForm1& f) { f.OnClose = Starved(f.OnClose, 1, 1000); },
                       0,
                       {2000, 3000, 4000},
                       4000,
                       true,
                       false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The program's run, as a value: each failing allocation gets a fresh one.
struct ProgramRun : ProgramTest {
  void TestBody() override {}
};

// Whichever allocation fails while the form is created (the form's own, the
// layout's, the store's, the window's), it goes as a failure of any other
// kind there: reported once, and nothing else happens.
TEST(OutOfMemoryWhileTheFormIsCreated, IsReportedOnceAndNothingElseHappens) {
  long allocations = 0;
  // Counted on the second run: the first also makes what a process makes
  // once (the form class's table of published members).
  for (int run = 0; run < 2; ++run) {
    ProgramRun counting;
    FailingAllocations counter(FailingAllocations::kNone);
    Application->CreateForm(Form1);
    allocations = counter.Seen();
  }
  ASSERT_GT(allocations, 0);
  for (long n = 1; n <= allocations && !::testing::Test::HasFailure(); ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n) + " of " + std::to_string(allocations));
    ProgramRun run;
    int status = -1;
    long failed = 0;
    {
      FailingAllocations failing(FailingAllocations::kOnlyNth, n);
      status = run.RunProgram();
      failed = failing.Failed();
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(status, 0);
    run.ExpectOnlyTheReportOf("Out of memory");
    run.EndProcess();
    EXPECT_EQ(run.registry.OpenHandles(), 0);
  }
}

// The layout gives the window, the panel and the labels every property the
// design asks for.
TEST_F(ProgramTest, LayoutBuildsTheDesignedWindow) {
  Application->CreateForm(Form1);
  TForm1& f = *Form1;
  EXPECT_EQ(f.Caption(), "Halvane");
  EXPECT_EQ(f.BorderStyle, bsNone);
  EXPECT_EQ(f.Width(), 420);
  EXPECT_EQ(f.Height(), 108);
  EXPECT_EQ(f.Position, poScreenCenter);
  EXPECT_EQ(f.Font().Name, "MS Sans Serif");
  EXPECT_EQ(f.Font().Height, -11);
  EXPECT_EQ(f.Font().Color, clWindowText);
  EXPECT_EQ(f.Font().Charset, DEFAULT_CHARSET);
  EXPECT_FALSE(f.Font().Bold);
  EXPECT_EQ(f.TextHeight, 13);
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().caption, "Halvane");
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().size, (ui::Size{420, 108}));

  EXPECT_EQ(f.Panel1->Align(), alClient);
  EXPECT_EQ(f.Panel1->Width(), 420);
  EXPECT_EQ(f.Panel1->Height(), 108);
  EXPECT_EQ(f.Panel1->BevelOuter, bvRaised);
  EXPECT_EQ(f.Panel1->BevelInner, bvLowered);
  EXPECT_EQ(f.Panel1->BevelWidth, 4);
  EXPECT_EQ(f.Panel1->BorderWidth, 0);
  EXPECT_EQ(f.Panel1->BorderStyle, bsSingle);
  EXPECT_EQ(f.Panel1->Color(), clBtnFace);

  struct LabelCase {
    TLabel* label;
    int left, top;  // the anchored edge's corner: right edge for taRightJustify
    TAlignment alignment;
    int fontHeight;
    TColor color;
    const char* caption;
  };
  const LabelCase labels[] = {
      {f.Label1, 28, 24, taLeftJustify, -20, clBlack, kStart},
      {f.Label2, 26, 23, taLeftJustify, -20, clWhite, kStart},
      {f.Label3, 385, 64, taRightJustify, -16, clBlack, "Tarnwick"},
      {f.Label4, 383, 63, taRightJustify, -16, clWhite, "Tarnwick"},
  };
  for (const LabelCase& l : labels) {
    SCOPED_TRACE(l.label->Name);
    EXPECT_EQ(l.label->Parent(), f.Panel1);
    int anchor =
        l.alignment == taRightJustify ? l.label->Left() + l.label->Width() : l.label->Left();
    EXPECT_EQ(anchor, l.left);
    EXPECT_EQ(l.label->Top(), l.top);
    EXPECT_EQ(l.label->Alignment(), l.alignment);
    EXPECT_TRUE(l.label->AutoSize());
    EXPECT_TRUE(l.label->Transparent);
    EXPECT_FALSE(l.label->ParentFont());
    EXPECT_EQ(l.label->Font().Name, "Arial");
    EXPECT_TRUE(l.label->Font().Bold);
    EXPECT_EQ(l.label->Font().Charset, ANSI_CHARSET);
    EXPECT_EQ(l.label->Font().Height, l.fontHeight);
    EXPECT_EQ(l.label->Font().Color, l.color);
    EXPECT_EQ(l.label->Caption(), l.caption);
  }
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(f.Timer1->Interval(), 1000u);
  EXPECT_TRUE(f.Timer1->OnTimer());
}

// What the window paints: the panel's frames from the outside in, then the
// four captions, each shadow before its face, inside the 2 px client edge.
TEST_F(ProgramTest, WindowPaintsTheBevelledPanelAndTheShadowedCaptions) {
  Application->CreateForm(Form1);
  std::vector<ui::DrawCall> calls = backend.NewestWindow()->Paint();
  std::vector<ui::DrawCall> texts;
  for (const auto& call : calls) {
    if (call.kind == Kind::Text) texts.push_back(call);
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(calls[calls.size() - 4].text, kStart);  // the captions come last
  const ui::Rgb black{0, 0, 0}, white{255, 255, 255};
  struct TextCase {
    const char* text;
    int x, y;  // window coordinates; right-justified ones give the right edge
    bool rightEdge;
    ui::Rgb color;
  };
  const TextCase expected[] = {
      {kStart, 2 + 28, 2 + 24, false, black},
      {kStart, 2 + 26, 2 + 23, false, white},
      {"Tarnwick", 2 + 385, 2 + 64, true, black},
      {"Tarnwick", 2 + 383, 2 + 63, true, white},
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    const TextCase& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(texts[i].text, e.text);
    int width = backend.TextExtent(texts[i].font, texts[i].text).cx;
    EXPECT_EQ(e.rightEdge ? texts[i].x + width : texts[i].x, e.x);
    EXPECT_EQ(texts[i].y, e.y);
    EXPECT_EQ(texts[i].font.color, e.color);
  }
  // Frames: edge at 0-1, raised bevel 2-5, lowered bevel 6-9, face from 10.
  std::vector<ui::Rgb> pixels(420 * 108);
  for (const auto& call : calls) {
    if (call.kind != Kind::Fill) continue;
    for (int y = call.rect.top; y < call.rect.bottom; ++y) {
      for (int x = call.rect.left; x < call.rect.right; ++x) pixels[y * 420 + x] = call.color;
    }
  }
  auto at = [&](int x, int y) { return pixels[y * 420 + x]; };
  auto sys = [&](ui::SystemColor c) { return backend.GetSystemColor(c); };
  EXPECT_EQ(at(0, 50), sys(ui::SystemColor::BtnShadow));
  EXPECT_EQ(at(1, 50), sys(ui::SystemColor::DkShadow3D));
  EXPECT_EQ(at(2, 50), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(5, 50), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(6, 50), sys(ui::SystemColor::BtnShadow));
  EXPECT_EQ(at(9, 50), sys(ui::SystemColor::BtnShadow));
  EXPECT_EQ(at(10, 50), sys(ui::SystemColor::BtnFace));
  EXPECT_EQ(at(409, 97), sys(ui::SystemColor::BtnFace));
  EXPECT_EQ(at(410, 50), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(413, 50), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(414, 50), sys(ui::SystemColor::BtnShadow));
  EXPECT_EQ(at(417, 50), sys(ui::SystemColor::BtnShadow));
  EXPECT_EQ(at(418, 50), sys(ui::SystemColor::Light3D));
  EXPECT_EQ(at(419, 50), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(200, 107), sys(ui::SystemColor::BtnHighlight));
  EXPECT_EQ(at(200, 0), sys(ui::SystemColor::BtnShadow));
}

// On a system whose form font is 17 px high instead of 13 the whole layout
// grows by 17/13, and the window is centred at its scaled size.
TEST_F(ProgramTest, LayoutScalesWithTheSystemsTextHeight) {
  backend.SetTextScalePercent(125);
  ASSERT_EQ(backend.TextHeight(TFont().ToFontSpec(backend)), 17);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(Form1->Width(), 549);        // 420 * 17 / 13 = 549.2
  EXPECT_EQ(Form1->Height(), 141);       // 108 * 17 / 13 = 141.2
  EXPECT_EQ(Form1->Label1->Left(), 37);  // 28 * 17 / 13 = 36.6
  EXPECT_EQ(Form1->Label1->Font().Height, -26);
  EXPECT_EQ(Form1->Label3->Font().Height, -21);
  EXPECT_EQ(Form1->Label3->Left() + Form1->Label3->Width(), 399 + 105);  // 305 -> 399, 80 -> 105
  EXPECT_EQ(Stored("Left"), std::to_string((1024 - 549) / 2));
  EXPECT_EQ(Stored("Top"), std::to_string((768 - 141) / 2));
}

}  // namespace
}  // namespace apptest
