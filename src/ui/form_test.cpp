#include <gtest/gtest.h>

#include "ui/errors.h"
#include "ui/testing/ui_test_support.h"

namespace uitest {
namespace {

class FormTest : public HeadlessApplicationTest {
 protected:
  // Has to come before any other CreateForm in a test, or the form it returns is not the main one.
  TTestForm* CreateMainForm() {
    TTestForm* form = nullptr;
    app->CreateForm(form);
    return form;
  }
  std::string LayoutFailure(const std::string& layout) {
    // The key is the class name in upper case, as ReadLayout looks it up. The entry is
    // overwritten, so one test can try many layouts in turn.
    layouts["TTESTFORM"] = layout;
    TTestForm* form = nullptr;
    std::string message = CreateFormFailure<ELayoutError>(form);
    // A failed construction must leave the caller's pointer null.
    EXPECT_EQ(form, nullptr);
    return message;
  }
  // Changes the first match only. A pattern with two leading spaces also fits deeper indented
  // lines, and hits the form's own property because that stands first. A pattern that is not found
  // fails the test, so a case cannot quietly run on the unchanged layout.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
};

TEST_F(FormTest, LayoutCreatesTheComponentsAndBindsMembersAndHandlersByName) {
  TTestForm* form = CreateMainForm();
  EXPECT_EQ(form->Name, "TestForm");
  EXPECT_EQ(form->Caption(), "Test");
  EXPECT_EQ(form->Width(), 200);
  EXPECT_EQ(form->Height(), 80);
  ASSERT_NE(form->Panel1, nullptr);
  ASSERT_NE(form->Label1, nullptr);
  ASSERT_NE(form->Label2, nullptr);
  ASSERT_NE(form->Timer1, nullptr);
  EXPECT_EQ(form->Panel1->Parent(), form);
  // Parent follows the nesting in the layout, while the owner is the form at every depth.
  EXPECT_EQ(form->Label1->Parent(), form->Panel1);
  EXPECT_EQ(form->Label1->Owner(), form);
  EXPECT_EQ(form->Panel1->BevelOuter, bvRaised);
  EXPECT_EQ(form->Panel1->BevelInner, bvLowered);
  EXPECT_EQ(form->Panel1->BevelWidth, 2);
  EXPECT_EQ(form->Panel1->BorderStyle, bsSingle);
  EXPECT_EQ(form->Label1->Font().Name, "Arial");
  EXPECT_EQ(form->Label1->Font().Height, -20);
  EXPECT_TRUE(form->Label1->Font().Bold);
  EXPECT_EQ(form->Label1->Font().Charset, ANSI_CHARSET);
  EXPECT_EQ(form->Label2->Font().Color, clWhite);
  EXPECT_EQ(form->Label2->Alignment(), taRightJustify);
  EXPECT_TRUE(form->Label1->Transparent);
  EXPECT_FALSE(form->Timer1->Enabled());
  EXPECT_EQ(form->Timer1->Interval(), 1000u);
  EXPECT_EQ(form->Position, poScreenCenter);
  EXPECT_EQ(form->Font().Name, "MS Sans Serif");
  // Asserted before the call, since calling an empty std::function throws. The Journal below then
  // shows that both handlers reached this very form.
  ASSERT_TRUE(form->OnShow);
  form->OnShow(form);
  ASSERT_TRUE(form->Timer1->OnTimer());
  form->Timer1->OnTimer()(form->Timer1);
  EXPECT_EQ(form->Journal, (std::vector<std::string>{"FormShow", "Timer1Timer"}));
  EXPECT_EQ(backend.ActiveTimers(), 0);  // loaded disabled
}

TEST_F(FormTest, MissingLayoutFailsTheConstruction) {
  layouts.clear();
  TTestForm* form = nullptr;
  EXPECT_EQ(CreateFormFailure<ELayoutError>(form), "Layout TTESTFORM not found");
  EXPECT_EQ(form, nullptr);
  // The layout fails before any window is created, so none is left behind.
  EXPECT_EQ(backend.WindowsCreated(), 0);
}

// Layouts that parse but do not fit the form: each failure names its line.
TEST_F(FormTest, LayoutsThatDoNotFitTheFormFailNamingTheLine) {
  const std::string good = kTestFormLayout;
  struct Case {
    std::string layout;
    const char* message;
  };
  const Case cases[] = {
      {Replace(good, "TestForm: TTestForm", "TestForm: TOtherForm"),
       "Layout TTESTFORM, line 1: the layout is for TOtherForm, not TTestForm"},
      {Replace(good, "  Caption = 'Test'", "  Caption = 12"),
       "Layout TTESTFORM, line 5: Caption must be a string"},
      {Replace(good, "  Position = poScreenCenter", "  Position = poSomewhere"),
       "Layout TTESTFORM, line 13: poSomewhere is not a supported value of Position"},
      {Replace(good, "  OnShow = FormShow", "  OnShow = FormShown"),
       "Layout TTESTFORM, line 15: the form has no published method FormShown"},
      {Replace(good, "  OnShow = FormShow", "  OnShow = FormClose"),
       "Layout TTESTFORM, line 15: FormClose is not a handler that fits OnShow"},
      {Replace(good, "  Left = 10\n", "  Left = 40000\n"),
       "Layout TTESTFORM, line 2: Left is out of range"},
      {Replace(good, "  ClientWidth = 200", "  ClientWidth = -200"),
       "Layout TTESTFORM, line 7: ClientWidth must not be negative"},
      {Replace(good, "  PixelsPerInch = 96", "  PixelsPerInch = -96"),
       "Layout TTESTFORM, line 16: PixelsPerInch must not be negative"},
      {Replace(good, "  Font.Style = []", "  Font.Style = [fsItalic]"),
       "Layout TTESTFORM, line 12: fsItalic is not a supported font style"},
      {Replace(good, "  Font.Style = []", "  Colour = clBlack"),
       "Layout TTESTFORM, line 12: a form has no property Colour"},
      {Replace(good, "    BevelWidth = 2", "    BevelWidth = True"),
       "Layout TTESTFORM, line 25: BevelWidth must be a number"},
      {Replace(good, "    BorderStyle = bsSingle", "    BorderStyle = bsSingle\n    Caption = 12"),
       "Layout TTESTFORM, line 27: Caption must be a string"},
      {Replace(good, "object Label1: TLabel", "object Label1: TButton"),
       "Layout TTESTFORM, line 27: unknown class TButton"},
      {Replace(good, "object Label1: TLabel", "object Label1: TPanel"),
       "Layout TTESTFORM, line 27: Label1 is not a TPanel in the form's class"},
      {Replace(good, "object Label2: TLabel", "object Label1: TLabel"),
       "Layout TTESTFORM, line 41: a second component named Label1"},
      {Replace(good, "      Alignment = taRightJustify", "      Alignment = taCenter"),
       "Layout TTESTFORM, line 46: taCenter is not a supported value of Alignment"},
      {Replace(good, "      Transparent = True\n    end\n    object Label2",
               "      Transparent = Maybe\n    end\n    object Label2"),
       "Layout TTESTFORM, line 39: Maybe is not a supported value of Transparent"},
      {Replace(good, "    OnTimer = Timer1Timer", "    OnTimer = Timer1Timer\n    Tag = 1"),
       "Layout TTESTFORM, line 60: TTimer has no property Tag"},
      {Replace(good, "    OnTimer = Timer1Timer\n  end",
               "    OnTimer = Timer1Timer\n    object Label9: TLabel\n    end\n  end"),
       "Layout TTESTFORM, line 60: TTimer cannot hold components"},
      {Replace(good, "  TextHeight = 13\n", "  TextHeight = 13\n  Left 5\n"),
       "Layout TTESTFORM, line 18: expected '=' after Left"},
  };
  // Each case builds a new form, and the count below covers them all: no failure got as far as a
  // window.
  for (const Case& c : cases) EXPECT_EQ(LayoutFailure(c.layout), c.message);
  EXPECT_EQ(backend.WindowsCreated(), 0);
}

TEST_F(FormTest, TopAndLeftBeforeTheWindowExistsOnlyRecordThePosition) {
  TTestForm* form = CreateMainForm();
  form->SetTop(-5000);
  form->SetLeft(9000);
  // Positions far off the screen are kept as given, neither clamped nor centred. At this stage the
  // window is still hidden.
  EXPECT_EQ(form->Top(), -5000);
  EXPECT_EQ(form->Left(), 9000);
  ASSERT_NE(backend.NewestWindow(), nullptr);
  EXPECT_FALSE(backend.NewestWindow()->Visible());
}

TEST_F(FormTest, FirstShowRunsOnShowWhileHiddenThenCentresThenShows) {
  TTestForm* form = CreateMainForm();
  form->SetTop(-5000);
  form->SetLeft(9000);
  // Runs inside Show, so its checks see the state between the call and the window appearing.
  form->OnShowAction = [&] {
    ASSERT_NE(backend.NewestWindow(), nullptr);
    EXPECT_FALSE(backend.NewestWindow()->Visible());
    EXPECT_EQ(form->Left(), 9000);  // not placed yet
  };
  form->Show();
  EXPECT_EQ(form->Journal, std::vector<std::string>{"FormShow"});
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  // Half of the free room: 1024 - 200 = 824 gives 412, and 768 - 80 = 688 gives 344.
  EXPECT_EQ(backend.NewestWindow()->Left(), (1024 - 200) / 2);
  EXPECT_EQ(backend.NewestWindow()->Top(), (768 - 80) / 2);
  // Centring resets Position, which is what limits it to one time.
  EXPECT_EQ(form->Position, poDesigned);
  // The only position logged is the centred one, so the window never appeared at 9000, -5000.
  EXPECT_EQ(backend.Log(), (std::vector<std::string>{"window created", "shown 412,344"}));
}

// Centre placement: integer halving with the remainder dropped; negative
// becomes 0.
TEST_F(FormTest, PlacementHalvesTheFreeRoomAndClampsAtZero) {
  struct Case {
    ui::Size screen;
    int left, top;
  };
  // The form is 200 by 80. A width of 1025 leaves 825, halved to 412; 201 leaves 1, halved to 0;
  // 199 leaves -1, which becomes 0.
  const Case cases[] = {
      {{1024, 768}, 412, 344}, {{1025, 769}, 412, 344}, {{1026, 770}, 413, 345},
      {{201, 81}, 0, 0},       {{200, 80}, 0, 0},       {{199, 79}, 0, 0},
      {{100, 20}, 0, 0},       {{0, 0}, 0, 0},          {{1920, 1080}, 860, 500},
  };
  for (const Case& c : cases) {
    backend.SetScreenSize(c.screen);
    // A new form for every screen size, because a form is centred only at its first show.
    TTestForm* form = nullptr;
    app->CreateForm(form);  // later forms are not the main form
    form->Show();
    EXPECT_EQ(form->Left(), c.left) << c.screen.cx << "x" << c.screen.cy;
    EXPECT_EQ(form->Top(), c.top) << c.screen.cx << "x" << c.screen.cy;
    ASSERT_NE(backend.NewestWindow(), nullptr);
    EXPECT_EQ(backend.NewestWindow()->Left(), c.left);
    EXPECT_EQ(backend.NewestWindow()->Top(), c.top);
  }
}

TEST_F(FormTest, ExceptionFromOnShowIsReportedAndTheShowGoesOn) {
  TTestForm* form = CreateMainForm();
  form->OnShowAction = [] { throw Exception("show failed"); };
  form->Show();
  // The exception ends in one message box instead of leaving Show, and the centring that follows
  // OnShow still takes place.
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "show failed");
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "Osterlin");
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  EXPECT_EQ(backend.Log().back(), "shown 412,344");
}

TEST_F(FormTest, ShowingAgainDoesNotRepeatOnShowOrPlacement) {
  TTestForm* form = CreateMainForm();
  form->Show();
  form->Show();
  // A single entry after two calls: the second Show did not run the handler.
  EXPECT_EQ(form->Journal, std::vector<std::string>{"FormShow"});
}

TEST_F(FormTest, CloseOffersHideAndEndsTheRunForTheMainFormWithoutHidingIt) {
  TTestForm* form = CreateMainForm();
  form->Show();
  form->Close();
  // The 1 is the numeric value of caHide, the action proposed to the handler.
  EXPECT_EQ(form->Journal, (std::vector<std::string>{"FormShow", "FormClose 1"}));
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(backend.ExitCode(), 0);
  // Although caHide was accepted, the main form stays on screen; closing it only ends the run.
  EXPECT_TRUE(backend.NewestWindow()->Visible());
  EXPECT_EQ(backend.Log().back(), "quit 0");
  // The run has ended: a late close must not run the handler again.
  form->Close();
  EXPECT_EQ(form->Journal.size(), 2u);
}

TEST_F(FormTest, CloseAnsweredWithNoneKeepsTheRunGoing) {
  TTestForm* form = CreateMainForm();
  // The action is passed by reference, so the handler's answer reaches Close through it.
  form->OnCloseAction = [](TCloseAction& action) { action = caNone; };
  form->Close();
  EXPECT_FALSE(app->Terminated());
  // The backend holds -1 as long as nobody has asked to quit; a normal end gives 0.
  EXPECT_EQ(backend.ExitCode(), -1);
}

TEST_F(FormTest, CloseOfAFormThatIsNotTheMainFormDoesNotEndTheRun) {
  CreateMainForm();
  TTestForm* second = nullptr;
  app->CreateForm(second);
  second->Close();
  // The handler runs as it does for the main form; only the end of the run is left out.
  EXPECT_EQ(second->Journal, std::vector<std::string>{"FormClose 1"});
  EXPECT_FALSE(app->Terminated());
}

TEST_F(FormTest, SystemCloseRequestRunsTheSameCloseAndReportsItsFailure) {
  TTestForm* form = CreateMainForm();
  form->Show();
  int attempts = 0;
  form->OnCloseAction = [&](TCloseAction&) {
    // Only the first attempt throws, so one handler shows both a failed close and a later
    // successful one.
    if (++attempts == 1) throw Exception("Failed to set data for 'Top'");
  };
  backend.NewestWindow()->RequestClose();
  // The failed attempt must not end the run. A direct Close would pass the exception to its
  // caller, but a request from the window has none to take it, so it is shown in a message box.
  EXPECT_FALSE(app->Terminated());
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].text, "Failed to set data for 'Top'");
  backend.NewestWindow()->RequestClose();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(attempts, 2);
}

// A text height other than the layout's 13 scales positions, sizes and the
// label fonts by actual/13 (rounding halves away from zero); the form's own font stays.
TEST_F(FormTest, LayoutScalesWhenTheFormFontsTextHeightDiffers) {
  // Set before the form is created, because the text height is measured while the layout is read.
  backend.SetTextScalePercent(125);
  // Every number below rests on this 17, so the test stops here if the backend measures something
  // else.
  ASSERT_EQ(backend.TextHeight(TFont().ToFontSpec(backend)), 17);
  TTestForm* form = CreateMainForm();
  EXPECT_EQ(form->Width(), 262);          // 200 * 17 / 13 = 261.5
  EXPECT_EQ(form->Height(), 105);         // 80 * 17 / 13 = 104.6
  EXPECT_EQ(form->Panel1->Width(), 262);  // aligned to the client area
  EXPECT_EQ(form->Panel1->Height(), 105);
  EXPECT_EQ(form->Label1->Left(), 13);  // 10 * 17 / 13 = 13.08
  EXPECT_EQ(form->Label1->Top(), 13);
  EXPECT_EQ(form->Label1->Font().Height, -26);  // -20 * 17 / 13 = -26.15
  EXPECT_EQ(form->Label2->Font().Height, -21);  // -16 * 17 / 13 = -20.9
  // Label2 keeps its scaled right edge: 100 -> 131 plus 50 -> 65.
  EXPECT_EQ(form->Label2->Left() + form->Label2->Width(), 131 + 65);
  // The form's font is what the text height was measured with, so it is not scaled itself.
  EXPECT_EQ(form->Font().Height, -11);
  ASSERT_NE(backend.NewestWindow(), nullptr);
  // The window is created at the scaled size right away, not resized afterwards.
  EXPECT_EQ(backend.NewestWindow()->CreatedWith().size, (ui::Size{262, 105}));
}

// The counterpart to the test above: both heights are 13, so the scaling returns early and the
// layout's numbers stay as written.
TEST_F(FormTest, LayoutIsNotScaledAtItsOwnTextHeight) {
  TTestForm* form = CreateMainForm();
  EXPECT_EQ(form->Width(), 200);
  EXPECT_EQ(form->Label1->Left(), 10);
  EXPECT_EQ(form->Label1->Font().Height, -20);
}

TEST(ScaleInt, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  };
  // 420 * 16 / 13 is 516.9 and gives 517; 13 / 2 is 6.5 and gives 7, and its negative gives -7. A
  // zero divisor yields -1 instead of a division error.
  const Case cases[] = {{420, 16, 13, 517}, {-20, 16, 13, -25}, {13, 1, 2, 7}, {-13, 1, 2, -7},
                        {10, 13, 13, 10},   {0, 5, 3, 0},       {7, 1, 0, -1}, {3, -1, 2, -2}};
  for (const Case& c : cases) EXPECT_EQ(ui::ScaleInt(c.a, c.b, c.c), c.result) << c.a << " " << c.b;
}

}  // namespace
}  // namespace uitest
