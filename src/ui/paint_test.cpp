#include "ui/paint.h"

#include <gtest/gtest.h>

#include "ui/testing/ui_test_support.h"

namespace uitest {
namespace {

class PaintTest : public HeadlessApplicationTest {
 protected:
  PaintTest() {
    app->CreateForm(form);
    calls = backend.NewestWindow()->Paint();
  }
  ui::Rgb Sys(ui::SystemColor color) { return backend.GetSystemColor(color); }
  TTestForm* form = nullptr;
  std::vector<ui::DrawCall> calls;
};

// The test form's panel (200 x 80) from the outside in: the 2 px sunken
// client edge, a raised bevel and a lowered bevel of 2 px each, then the
// face-coloured interior.
TEST_F(PaintTest, PanelShowsClientEdgeRaisedAndLoweredBevelsAndFace) {
  using ui::SystemColor;
  Pixels px(200, 80, calls);
  struct Case {
    int x, y;
    SystemColor color;
  };
  const Case cases[] = {
      // client edge: outer ring shadow / highlight, inner ring dark shadow / light
      {0, 0, SystemColor::BtnShadow},
      {100, 0, SystemColor::BtnShadow},
      {0, 40, SystemColor::BtnShadow},
      {199, 40, SystemColor::BtnHighlight},
      {100, 79, SystemColor::BtnHighlight},
      {199, 0, SystemColor::BtnHighlight},
      {0, 79, SystemColor::BtnHighlight},
      {1, 1, SystemColor::DkShadow3D},
      {1, 40, SystemColor::DkShadow3D},
      {198, 40, SystemColor::Light3D},
      {100, 78, SystemColor::Light3D},
      // raised bevel: highlight top and left, shadow bottom and right
      {2, 2, SystemColor::BtnHighlight},
      {3, 40, SystemColor::BtnHighlight},
      {100, 3, SystemColor::BtnHighlight},
      {197, 40, SystemColor::BtnShadow},
      {196, 40, SystemColor::BtnShadow},
      {100, 77, SystemColor::BtnShadow},
      {197, 2, SystemColor::BtnShadow},
      // lowered bevel: the same colours swapped
      {4, 40, SystemColor::BtnShadow},
      {5, 5, SystemColor::BtnShadow},
      {194, 40, SystemColor::BtnHighlight},
      {100, 75, SystemColor::BtnHighlight},
      {195, 40, SystemColor::BtnHighlight},
      // interior
      {6, 6, SystemColor::BtnFace},
      {193, 73, SystemColor::BtnFace},
      {100, 40, SystemColor::BtnFace},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(px.At(c.x, c.y), Sys(c.color)) << "at " << c.x << "," << c.y;
  }
}

// Labels are painted after the panel, in creation order, in the panel's
// client coordinates: (10, 10) inside the 2 px client edge is (12, 12).
TEST_F(PaintTest, LabelsArePaintedLastInOrderInsideTheClientEdge) {
  std::vector<const ui::DrawCall*> texts;
  size_t firstText = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind != ui::DrawCall::Kind::Text) continue;
    texts.push_back(&calls[i]);
    firstText = std::min(firstText, i);
  }
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(firstText, calls.size() - 2);
  EXPECT_EQ(texts[0]->text, "Start");
  EXPECT_EQ(texts[0]->x, 12);
  EXPECT_EQ(texts[0]->y, 12);
  EXPECT_EQ(texts[0]->font.color, (ui::Rgb{0, 0, 0}));
  EXPECT_EQ(texts[0]->font.height, -20);
  EXPECT_TRUE(texts[0]->font.bold);
  EXPECT_EQ(texts[0]->font.name, "Arial");
  EXPECT_EQ(texts[0]->font.charset, ANSI_CHARSET);
  EXPECT_EQ(texts[1]->text, "Maker");
  EXPECT_EQ(texts[1]->x, 2 + 150 - 5 * 9);  // right-justified, ending at 150
  EXPECT_EQ(texts[1]->y, 2 + 40);
  EXPECT_EQ(texts[1]->font.color, (ui::Rgb{255, 255, 255}));
}

TEST_F(PaintTest, OpaqueLabelFillsItsBoundsWithThePanelColourFirst) {
  form->Label1->Transparent = false;
  calls = backend.NewestWindow()->Paint();
  ASSERT_GE(calls.size(), 3u);
  const ui::DrawCall& fill = calls[calls.size() - 3];
  EXPECT_EQ(fill.kind, ui::DrawCall::Kind::Fill);
  EXPECT_EQ(fill.rect, (ui::Rect{12, 12, 12 + 55, 12 + 24}));
  EXPECT_EQ(fill.color, Sys(ui::SystemColor::BtnFace));
}

// Each ring gives its top-right and bottom-left corner pixels to the
// bottom-right colour, as three-dimensional frames are drawn.
TEST(Frame3D, RingsCornersAndShrinking) {
  struct Recorder : ui::Canvas {
    std::vector<ui::DrawCall> calls;
    void FillRect(const ui::Rect& r, ui::Rgb c) override {
      ui::DrawCall call;
      call.rect = r;
      call.color = c;
      calls.push_back(call);
    }
    void TextOut(int, int, const std::string&, const ui::FontSpec&) override {}
  } canvas;
  const ui::Rgb light{255, 255, 255}, dark{0, 0, 0};
  ui::Rect rect{0, 0, 6, 5};
  ui::DrawFrame3D(canvas, rect, light, dark, 2);
  EXPECT_EQ(rect, (ui::Rect{2, 2, 4, 3}));
  Pixels px(6, 5, canvas.calls);
  EXPECT_EQ(px.At(0, 0), light);
  EXPECT_EQ(px.At(4, 0), light);
  EXPECT_EQ(px.At(5, 0), dark);
  EXPECT_EQ(px.At(0, 3), light);
  EXPECT_EQ(px.At(0, 4), dark);
  EXPECT_EQ(px.At(5, 4), dark);
  EXPECT_EQ(px.At(1, 1), light);
  EXPECT_EQ(px.At(4, 1), dark);
  EXPECT_EQ(px.At(3, 3), dark);
  EXPECT_EQ(px.At(2, 2), (ui::Rgb{1, 2, 3}));  // untouched inside
  ui::Rect empty{0, 0, 1, 1};
  canvas.calls.clear();
  ui::DrawFrame3D(canvas, empty, light, dark, 3);
  EXPECT_EQ(empty, (ui::Rect{3, 3, -2, -2}));
}

}  // namespace
}  // namespace uitest
