/*
 * Looks up a form's published fields and event handlers by name, and runs the form from first show
 * to close. Show makes the native window on demand and places it; that window then calls back into
 * the form to paint and to request a close. Backend, icon and exception handling come from
 * Application, which must exist before a form is shown or painted.
 */
#include "ui/form.h"

#include "ui/application.h"
#include "ui/errors.h"

// --- PublishedTable ---------------------------------------------------------

bool PublishedTable::SetField(TForm& form, const std::string& name, TComponent* component) const {
  for (const auto& field : fields_) {
    if (field.name == name) return field.bind(form, component);
  }
  // A name without an entry counts as success; false can come only from an entry's bind.
  return true;
}

bool PublishedTable::HasMethod(const std::string& name) const {
  for (const auto& entry : notifies_) {
    if (entry.name == name) return true;
  }
  for (const auto& entry : closes_) {
    if (entry.name == name) return true;
  }
  return false;
}

TNotifyEvent PublishedTable::NotifyMethod(TForm& form, const std::string& name) const {
  for (const auto& entry : notifies_) {
    if (entry.name == name) return entry.bind(form);
  }
  return {};
}

TCloseEvent PublishedTable::CloseMethod(TForm& form, const std::string& name) const {
  for (const auto& entry : closes_) {
    if (entry.name == name) return entry.bind(form);
  }
  return {};
}

// --- TForm ------------------------------------------------------------------

TForm::TForm(TComponent* Owner) : TControl(Owner) { SetColor(clBtnFace); }

TForm::~TForm() {
  // The components go first: a timer must stop before its window goes.
  DestroyComponents();
  window_.reset();
}

void TForm::SetClientWidth(int width) { SetWidth(width); }
void TForm::SetClientHeight(int height) { SetHeight(height); }

void TForm::HandleNeeded() {
  // Caption, size and icon are read once, when the window is made; later calls leave it alone.
  if (window_) return;
  ui::WindowSpec window;
  window.caption = caption_;
  window.size = ui::Size{Width(), Height()};
  window.icon = Application->Icon();
  window_ = Application->Backend().CreateNativeWindow(window, *this);
}

void TForm::Show() {
  if (visible_) return;
  HandleNeeded();
  if (!shown_) {
    // Set before the handler runs, so neither a nested Show nor an exception makes OnShow run a
    // second time.
    shown_ = true;
    if (OnShow) {
      try {
        ui::RunRaisingOutOfMemory([this] { OnShow(this); });
      } catch (const Exception& e) {
        Application->HandleException(this, e);
      }
    }
  }
  // Placed after OnShow, so a Position the handler sets still counts.
  if (Position == poScreenCenter) PlaceAtScreenCentre();
  window_->Show(Left(), Top());
  visible_ = true;
}

void TForm::PlaceAtScreenCentre() {
  ui::Size screen = Application->Backend().PrimaryScreenSize();
  // A 420x108 form on a 1024x768 screen lands at (302, 330); a form larger than the screen starts
  // at 0.
  int left = (screen.cx - Width()) / 2;
  int top = (screen.cy - Height()) / 2;
  SetBounds(left < 0 ? 0 : left, top < 0 ? 0 : top, Width(), Height());
  // Centring is done once: a later Show keeps the bounds as they are then.
  Position = poDesigned;
}

void TForm::Close() {
  bool mainForm = Application->MainForm() == this;
  // Once the main form's close has ended the run, a late tick or close
  // request must not run the close handler again.
  if (mainForm && Application->Terminated()) return;
  // The handler may change this: caNone keeps the main form's run going, while with no handler the
  // close ends it.
  TCloseAction action = caHide;
  if (OnClose) ui::RunRaisingOutOfMemory([&] { OnClose(this, action); });
  if (action != caNone && mainForm) Application->Terminate();
}

void TForm::CloseRequested() {
  try {
    Close();
  } catch (const Exception& e) {
    // Exceptions from the close handler end here when the window asks; direct callers of Close get
    // them.
    Application->HandleException(this, e);
  }
}

void TForm::Paint(ui::Canvas& canvas) { PaintTo(canvas, 0, 0); }

void TForm::PaintTo(ui::Canvas& canvas, int x, int y) {
  ui::Backend& backend = Application->Backend();
  // The background goes first, since it would cover the children.
  canvas.FillRect(ui::Rect{x, y, x + Width(), y + Height()}, ColorToRgb(Color(), backend));
  // Children are in the form's client coordinates, which start at (x, y).
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->PaintTo(canvas, x, y);
}

void TForm::InvalidateRect(const ui::Rect& rect) {
  if (window_) window_->Invalidate(rect);
}
