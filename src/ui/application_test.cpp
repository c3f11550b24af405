#include <gtest/gtest.h>

#include <new>
#include <string>

#include "files/testing/failing_allocator.h"
#include "ui/errors.h"
#include "ui/testing/ui_test_support.h"

namespace uitest {
namespace {

using ApplicationTest = HeadlessApplicationTest;
using files::FailingAllocations;

TTestForm* gForm = nullptr;

TEST_F(ApplicationTest, CreateFormFillsTheReferenceBeforeConstructionAndMakesTheMainForm) {
  TTestForm* seen = nullptr;
  bool windowDuringConstruction = true;
  TTestForm::Constructing = [&](TTestForm& form) {
    seen = gForm;
    EXPECT_EQ(&form, gForm);
    windowDuringConstruction = backend.WindowsCreated() > 0;
  };
  app->CreateForm(gForm);
  TTestForm::Constructing = nullptr;
  EXPECT_NE(gForm, nullptr);
  EXPECT_EQ(seen, gForm);
  EXPECT_FALSE(windowDuringConstruction);
  EXPECT_EQ(app->MainForm(), gForm);
  EXPECT_EQ(gForm->Owner(), app.get());
  ASSERT_EQ(backend.WindowsCreated(), 1);
  EXPECT_FALSE(backend.NewestWindow()->Visible());
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().caption, "Test");
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().size, (ui::Size{200, 80}));
  EXPECT_TRUE(backend.NewestWindow()->CreatedWith().icon.empty());  // none was set

  TTestForm* second = nullptr;
  app->CreateForm(second);
  EXPECT_EQ(app->MainForm(), gForm);
  EXPECT_EQ(backend.WindowsCreated(), 1);  // only the main form's window at once
  gForm = nullptr;
}

TEST_F(ApplicationTest, FormWindowsCarryTheApplicationsIcon) {
  const std::vector<ui::IconImage> icon = {{1, 1, {29, 78, 137, 255}},
                                           {2, 1, {0, 0, 0, 0, 255, 255, 255, 128}}};
  app->SetIcon(icon);
  app->CreateForm(gForm);
  ASSERT_EQ(backend.WindowsCreated(), 1);
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().icon, icon);
  gForm = nullptr;
}

TEST_F(ApplicationTest, FailedConstructionEmptiesTheReferenceAndPassesTheExceptionOn) {
  TTestForm::Constructing = [](TTestForm&) { throw Exception("Failed to create key Osterlin"); };
  TTestForm* form = nullptr;
  EXPECT_EQ(CreateFormFailure<Exception>(form), "Failed to create key Osterlin");
  TTestForm::Constructing = nullptr;
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(app->MainForm(), nullptr);
  EXPECT_EQ(app->ComponentCount(), 0);
  EXPECT_EQ(backend.WindowsCreated(), 0);
  app->Run();  // no main form: returns at once
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::NotRun);
}

TEST_F(ApplicationTest, FailedWindowCreationKeepsTheConstructedForm) {
  backend.FailWindowCreation(true);
  TTestForm* form = nullptr;
  EXPECT_THROW(app->CreateForm(form), Exception);
  EXPECT_NE(form, nullptr);
  EXPECT_EQ(app->MainForm(), nullptr);
  EXPECT_EQ(app->ComponentCount(), 1);  // destroyed with the application
}

TEST_F(ApplicationTest, ShowExceptionOpensOneBoxCaptionedWithTheTitle) {
  bool reportingWhileOpen = false;
  backend.SetMessageBoxOpenMs(10);
  backend.ScheduleAt(5, [&] { reportingWhileOpen = app->Reporting(); });
  app->ShowException(Exception("Invalid data type for 'Top'"));
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "Osterlin");
  EXPECT_EQ(backend.MessageBoxes()[0].text, "Invalid data type for 'Top'");
  EXPECT_TRUE(reportingWhileOpen);
  EXPECT_FALSE(app->Reporting());
  app->HandleException(nullptr, Exception("again"));
  EXPECT_EQ(backend.MessageBoxes().size(), 2u);
}

TEST_F(ApplicationTest, RunShowsTheMainFormAndEndsWhenTerminated) {
  app->CreateForm(gForm);
  backend.ScheduleAt(1500, [&] { app->Terminate(); });
  app->Run();
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::Quit);
  EXPECT_EQ(backend.NowMs(), 1500);
  EXPECT_EQ(backend.ExitCode(), 0);
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  gForm = nullptr;
}

// A run in which nothing more can happen ends the headless loop instead of
// hanging the test.
TEST_F(ApplicationTest, HeadlessLoopReturnsWhenNothingCanHappen) {
  app->CreateForm(gForm);
  app->Run();
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::NothingToDo);
  gForm->OnTimerAction = [] {};
  gForm->Timer1->SetEnabled(true);
  backend.SetTimeLimitMs(5000);
  app->Run();
  EXPECT_EQ(backend.LastLoopEnd(), ui::HeadlessBackend::LoopEnd::TimeLimit);
  gForm = nullptr;
}

// A failed allocation in a handler is reported as "Out of memory" like any
// other failure of the handler, and the run goes on.
struct FailingHandler {
  const char* name;
  void (*arrange)(TTestForm& form, ui::HeadlessBackend& backend);
  long long reportAtMs;
};

class OutOfMemoryTest : public HeadlessApplicationTest,
                        public ::testing::WithParamInterface<FailingHandler> {};

TEST_P(OutOfMemoryTest, InAHandlerIsReportedAndTheRunGoesOn) {
  const FailingHandler& c = GetParam();
  TTestForm* form = nullptr;
  app->CreateForm(form);
  c.arrange(*form, backend);
  backend.ScheduleAt(3000, [&] { form->Close(); });
  app->Run();
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "Out of memory");
  EXPECT_EQ(backend.MessageBoxes()[0].openedAtMs, c.reportAtMs);
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  EXPECT_EQ(backend.NowMs(), 3000);
  EXPECT_TRUE(app->Terminated());
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, OutOfMemoryTest,
    ::testing::Values(FailingHandler{"Show",
                                     [](TTestForm& form, ui::HeadlessBackend&) {
                                       form.OnShowAction = [] { throw std::bad_alloc(); };
                                     },
                                     0},
                      FailingHandler{"Tick",
                                     [](TTestForm& form, ui::HeadlessBackend&) {
                                       form.OnTimerAction = [&form] {
                                         if (form.Journal.size() == 2) throw std::bad_alloc();
                                       };
                                       form.Timer1->SetEnabled(true);
                                     },
                                     1000},
                      FailingHandler{"CloseRequest",
                                     [](TTestForm& form, ui::HeadlessBackend& backend) {
                                       form.OnCloseAction = [&form](TCloseAction&) {
                                         if (form.Journal.size() == 2) throw std::bad_alloc();
                                       };
                                       backend.ScheduleCloseRequest(500);
                                     },
                                     500}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where no handler stands between them and the entry, the form's creation
// and the run raise a failed allocation as EOutOfMemory, which the entry
// reports. Raising it needs no memory: nothing is left when it is raised.
TEST_F(ApplicationTest, FailedAllocationLeavesCreateFormAndRunAsOutOfMemory) {
  TTestForm* form = nullptr;
  std::string message;
  {
    FailingAllocations failing(FailingAllocations::kNthOnward);  // the form's own, first
    try {
      app->CreateForm(form);
    } catch (const EOutOfMemory& e) {
      message = e.Message();  // fits its buffer: allocates nothing
    }
  }
  EXPECT_EQ(message, "Out of memory");
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(app->ComponentCount(), 0);

  app->CreateForm(form);
  backend.ScheduleAt(100, [] { throw std::bad_alloc(); });  // as a failed paint would
  EXPECT_THROW(app->Run(), EOutOfMemory);
}

}  // namespace
}  // namespace uitest
