#include "ui/testing/ui_test_support.h"

#include "ui/headless/headless_application.h"

namespace uitest {

HeadlessApplicationTest::HeadlessApplicationTest() : saved_(Application) {
  app = ui::MakeHeadlessApplication(backend, layouts);
  Application = app.get();
  layouts["TTESTFORM"] = kTestFormLayout;
}

HeadlessApplicationTest::~HeadlessApplicationTest() { DestroyApplication(); }

void HeadlessApplicationTest::DestroyApplication() {
  app.reset();
  Application = saved_;
}

const char* const kTestFormLayout = R"(object TestForm: TTestForm
  Left = 10
  Top = 20
  BorderStyle = bsNone
  Caption = 'Test'
  ClientHeight = 80
  ClientWidth = 200
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnClose = FormClose
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 80
    Align = alClient
    BevelInner = bvLowered
    BevelWidth = 2
    BorderStyle = bsSingle
    object Label1: TLabel
      Left = 10
      Top = 10
      Width = 50
      Height = 24
      Caption = 'Start'
      Font.Charset = ANSI_CHARSET
      Font.Color = clBlack
      Font.Height = -20
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      Transparent = True
    end
    object Label2: TLabel
      Left = 100
      Top = 40
      Width = 50
      Height = 19
      Alignment = taRightJustify
      Caption = 'Maker'
      Font.Charset = ANSI_CHARSET
      Font.Color = clWhite
      Font.Height = -16
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
      Transparent = True
    end
  end
  object Timer1: TTimer
    Enabled = False
    OnTimer = Timer1Timer
  end
end
)";

Pixels::Pixels(int width, int height, const std::vector<ui::DrawCall>& calls)
    : width_(width), height_(height), pixels_(width * height, ui::Rgb{1, 2, 3}) {
  for (const auto& call : calls) {
    if (call.kind != ui::DrawCall::Kind::Fill) continue;
    for (int y = std::max(0, call.rect.top); y < std::min(height_, call.rect.bottom); ++y) {
      for (int x = std::max(0, call.rect.left); x < std::min(width_, call.rect.right); ++x) {
        pixels_[y * width_ + x] = call.color;
      }
    }
  }
}

}  // namespace uitest
