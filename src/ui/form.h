// TForm: a top-level window whose components, properties and handlers come
// from a layout embedded in the program, bound by name to the form class's
// published members through a table per class.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/backend.h"
#include "ui/component.h"
#include "ui/controls.h"

enum TCloseAction { caNone, caHide };
enum TPosition { poDesigned, poScreenCenter };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm;

// What a form class publishes to its layout: component members, set from the
// components of the same name, and handler methods, bound to events by name.
class PublishedTable {
 public:
  template <class Form, class Component>
  PublishedTable& Field(const char* name, Component* Form::*member) {
    fields_.push_back({name, [member](TForm& form, TComponent* component) {
                         auto* typed = dynamic_cast<Component*>(component);
                         if (typed) static_cast<Form&>(form).*member = typed;
                         return typed != nullptr;
                       }});
    return *this;
  }
  template <class Form>
  PublishedTable& Method(const char* name, void (Form::*method)(TObject*)) {
    notifies_.push_back({name, [method](TForm& form) -> TNotifyEvent {
                           auto* self = &static_cast<Form&>(form);
                           return [self, method](TObject* sender) { (self->*method)(sender); };
                         }});
    return *this;
  }
  template <class Form>
  PublishedTable& Method(const char* name, void (Form::*method)(TObject*, TCloseAction&)) {
    closes_.push_back({name, [method](TForm& form) -> TCloseEvent {
                         auto* self = &static_cast<Form&>(form);
                         return [self, method](TObject* sender, TCloseAction& action) {
                           (self->*method)(sender, action);
                         };
                       }});
    return *this;
  }

  // Sets the member named `name` to `component`. False when there is such a
  // member but `component` is of another class; true otherwise.
  bool SetField(TForm& form, const std::string& name, TComponent* component) const;
  bool HasMethod(const std::string& name) const;
  // Null function when `name` is not a method of that shape.
  TNotifyEvent NotifyMethod(TForm& form, const std::string& name) const;
  TCloseEvent CloseMethod(TForm& form, const std::string& name) const;

 private:
  template <class Bind>
  struct Entry {
    std::string name;
    Bind bind;
  };
  std::vector<Entry<std::function<bool(TForm&, TComponent*)>>> fields_;
  std::vector<Entry<std::function<TNotifyEvent(TForm&)>>> notifies_;
  std::vector<Entry<std::function<TCloseEvent(TForm&)>>> closes_;
};

class TForm : public TControl, private ui::WindowEvents {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;  // destroys the components, then the window

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) { caption_ = caption; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  TBorderStyle BorderStyle = bsNone;  // the windows are borderless
  TPosition Position = poDesigned;
  // The text height of the form font the layout was designed with; 0 when
  // the layout does not say (then nothing is scaled).
  int TextHeight = 0;
  TNotifyEvent OnShow;
  TCloseEvent OnClose;

  // Creates the window, hidden, if it does not exist yet.
  void HandleNeeded();
  bool Visible() const { return visible_; }
  // The first show: OnShow (its exception, a failed allocation included,
  // reported, the show going on),
  // then the screen-centre placement if Position asks for it (once), then
  // the window shown and activated at Left, Top.
  void Show();
  // Proposes caHide to OnClose; unless OnClose answers caNone, closing the
  // main form ends the application (Terminate). Neither hides nor frees the
  // main form. Exceptions from OnClose pass on to the caller, a failed
  // allocation as EOutOfMemory.
  void Close();

  void PaintTo(ui::Canvas& canvas, int x, int y) override;
  // The window's rectangle `rect` (client coordinates) is to be repainted.
  void InvalidateRect(const ui::Rect& rect);

 protected:
  // Reads the layout embedded for class `className` (resource name: the
  // class name in upper case): creates its components, sets their
  // properties, binds `published` members and handlers, scales it when the
  // form font's text height here differs from the layout's, then Loaded().
  // Raises ELayoutError naming the line when the layout is missing or
  // damaged. A form class calls it first thing in its constructor.
  void ReadLayout(const std::string& className, const PublishedTable& published);

 private:
  void Paint(ui::Canvas& canvas) override;
  void CloseRequested() override;
  void PlaceAtScreenCentre();
  void ScaleToTextHeight();

  std::string caption_;
  std::unique_ptr<ui::NativeWindow> window_;
  bool visible_ = false;
  bool shown_ = false;
};
