// TTestForm: the one small form of the platform layer's own tests and of its
// layout fuzzer, a panel with two labels and a timer. Its handlers record
// their calls in `Journal` and run the test's actions. Defined here in full,
// so that every build of the platform layer's sources can use it as it is.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/application.h"

namespace uitest {

class TTestForm : public TForm {
 public:
  TPanel* Panel1 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TTimer* Timer1 = nullptr;
  void FormShow(TObject*) {
    Journal.push_back("FormShow");
    if (OnShowAction) OnShowAction();
  }
  void FormClose(TObject*, TCloseAction& Action) {
    Journal.push_back("FormClose " + std::to_string(Action));
    if (OnCloseAction) OnCloseAction(Action);
  }
  void Timer1Timer(TObject*) {
    Journal.push_back("Timer1Timer");
    if (OnTimerAction) OnTimerAction();
  }

  explicit TTestForm(TComponent* Owner) : TForm(Owner) {
    if (Constructing) Constructing(*this);
    ReadLayout(LayoutClass, Published());
  }
  static const PublishedTable& Published() {
    static const PublishedTable table = PublishedTable()
                                            .Field("Panel1", &TTestForm::Panel1)
                                            .Field("Label1", &TTestForm::Label1)
                                            .Field("Label2", &TTestForm::Label2)
                                            .Field("Timer1", &TTestForm::Timer1)
                                            .Method("FormShow", &TTestForm::FormShow)
                                            .Method("FormClose", &TTestForm::FormClose)
                                            .Method("Timer1Timer", &TTestForm::Timer1Timer);
    return table;
  }

  // The form class whose layout the form reads. Constructing may name
  // another: the fuzzer reads any layout under the class it names.
  std::string LayoutClass = "TTestForm";
  std::vector<std::string> Journal;
  std::function<void()> OnShowAction;
  std::function<void(TCloseAction&)> OnCloseAction;
  std::function<void()> OnTimerAction;
  // Set before construction by tests that look at the construction itself.
  static inline std::function<void(TTestForm&)> Constructing;
};

}  // namespace uitest
