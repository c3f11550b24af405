// Reading a form's layout: the components it names, their properties and the
// handlers bound by name, then the scaling to this system's text height.
#include <functional>
#include <limits>
#include <map>

#include "base/ascii.h"
#include "ui/application.h"
#include "ui/errors.h"
#include "ui/form.h"
#include "ui/layout_parser.h"

namespace {

// Applies a parsed layout to a form: Read first checks the class and sets the form's own
// properties, then creates the components depth first, setting each one's properties before going
// on to its children. Values pass through small converters that check kind and range, and event
// names are turned into handlers through the published table. Every rejection goes through Fail,
// which throws, so reading stops at the first bad entry with the earlier ones already applied.
// TForm::ReadLayout drives this, adds the layout's name to such errors, then scales the form and
// ends the loading state of the components and the form.
class LayoutReader {
 public:
  LayoutReader(TForm& form, const PublishedTable& published) : form_(form), published_(published) {}

  void Read(const ui::LayoutObject& root, const std::string& className) {
    // Checked before anything on the form is touched, so a layout for another class changes none
    // of its properties.
    if (!base::EqualsIgnoringCase(root.className, className)) {
      Fail(root.line, "the layout is for " + root.className + ", not " + className);
    }
    form_.Name = root.name;
    for (const auto& property : root.properties) SetFormProperty(property);
    for (const auto& child : root.children) CreateComponent(child, &form_);
  }

 private:
  using Value = ui::LayoutValue;

  [[noreturn]] static void Fail(int line, const std::string& what) {
    throw ELayoutError("line " + std::to_string(line) + ": " + what);
  }
  [[noreturn]] static void Unknown(const ui::LayoutProperty& p, const std::string& className) {
    Fail(p.line, className + " has no property " + p.name);
  }

  // The parsed integer may be wider than int, so the range is tested before the cast; narrowing
  // first would let a huge number pass as some small one.
  static int Int(const ui::LayoutProperty& p) {
    if (p.value.kind != Value::Kind::Integer) Fail(p.line, p.name + " must be a number");
    if (p.value.integer < std::numeric_limits<int>::min() ||
        p.value.integer > std::numeric_limits<int>::max()) {
      Fail(p.line, p.name + " is out of range");
    }
    return static_cast<int>(p.value.integer);
  }
  // Positions, sizes and font heights stay within what window systems take
  // (16-bit coordinates), so that no sum or scaling of them can overflow.
  static int Coordinate(const ui::LayoutProperty& p) {
    int value = Int(p);
    if (value < -32768 || value > 32767) Fail(p.line, p.name + " is out of range");
    return value;
  }
  // Goes through Coordinate, so the accepted range is 0 to 32767: 32768 fails there as out of
  // range, and -1 fails here.
  static int NonNegative(const ui::LayoutProperty& p) {
    int value = Coordinate(p);
    if (value < 0) Fail(p.line, p.name + " must not be negative");
    return value;
  }
  // Returns a reference into the parsed layout, which stays valid only while that layout exists.
  static const std::string& Text(const ui::LayoutProperty& p) {
    if (p.value.kind != Value::Kind::String) Fail(p.line, p.name + " must be a string");
    return p.value.text;
  }
  // The value of identifier `p` among `names`, case-insensitively.
  template <class Enum>
  static Enum Choice(const ui::LayoutProperty& p, const std::map<std::string, Enum>& names) {
    // Only a bare identifier is compared: "TRUE" matches "True", while a quoted 'True' is a string
    // and fails below as not being a name.
    if (p.value.kind == Value::Kind::Identifier) {
      for (const auto& [name, value] : names) {
        if (base::EqualsIgnoringCase(name, p.value.text)) return value;
      }
      Fail(p.line, p.value.text + " is not a supported value of " + p.name);
    }
    Fail(p.line, p.name + " must be a name");
  }
  static bool Bool(const ui::LayoutProperty& p) {
    return Choice<bool>(p, {{"True", true}, {"False", false}});
  }
  static TColor Color(const ui::LayoutProperty& p) {
    if (p.value.kind == Value::Kind::Integer) return static_cast<TColor>(p.value.integer);
    return Choice<TColor>(p, {{"clBlack", clBlack},
                              {"clWhite", clWhite},
                              {"clWindowText", clWindowText},
                              {"clBtnFace", clBtnFace},
                              {"clBtnShadow", clBtnShadow},
                              {"clBtnHighlight", clBtnHighlight},
                              {"cl3DDkShadow", cl3DDkShadow},
                              {"cl3DLight", cl3DLight}});
  }
  static TBorderStyle BorderStyle(const ui::LayoutProperty& p) {
    return Choice<TBorderStyle>(p, {{"bsNone", bsNone}, {"bsSingle", bsSingle}});
  }
  static TBevelCut Bevel(const ui::LayoutProperty& p) {
    return Choice<TBevelCut>(
        p, {{"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}});
  }

  // HandlerName has already rejected names the form does not publish, so an empty function here
  // means that the method exists with another parameter list, for example a close handler named
  // for OnTimer.
  TNotifyEvent NotifyHandler(const ui::LayoutProperty& p) {
    TNotifyEvent handler = published_.NotifyMethod(form_, HandlerName(p));
    if (!handler) Fail(p.line, p.value.text + " is not a handler that fits " + p.name);
    return handler;
  }
  TCloseEvent CloseHandler(const ui::LayoutProperty& p) {
    TCloseEvent handler = published_.CloseMethod(form_, HandlerName(p));
    if (!handler) Fail(p.line, p.value.text + " is not a handler that fits " + p.name);
    return handler;
  }
  const std::string& HandlerName(const ui::LayoutProperty& p) {
    if (p.value.kind != Value::Kind::Identifier) Fail(p.line, p.name + " must name a handler");
    // Asked separately from the lookup of the handler, so that an unknown name and a method of the
    // wrong shape give different errors.
    if (!published_.HasMethod(p.value.text)) {
      Fail(p.line, "the form has no published method " + p.value.text);
    }
    return p.value.text;
  }

  // Font.* and the properties every control has. False when `p` is none of
  // them.
  static bool SetControlProperty(TControl& control, const ui::LayoutProperty& p) {
    // Built once, on the first call, and shared by forms, panels and labels. The setters capture
    // nothing and work only on the control and property passed in. Property names are looked up in
    // exact case, unlike the enumeration values that Choice compares.
    static const std::map<std::string, std::function<void(TControl&, const ui::LayoutProperty&)>>
        setters = {
            {"Left", [](TControl& c, const auto& q) { c.SetLeft(Coordinate(q)); }},
            {"Top", [](TControl& c, const auto& q) { c.SetTop(Coordinate(q)); }},
            {"Width", [](TControl& c, const auto& q) { c.SetWidth(NonNegative(q)); }},
            {"Height", [](TControl& c, const auto& q) { c.SetHeight(NonNegative(q)); }},
            {"Color", [](TControl& c, const auto& q) { c.SetColor(Color(q)); }},
            {"ParentFont", [](TControl& c, const auto& q) { c.SetParentFont(Bool(q)); }},
            {"Align",
             [](TControl& c, const auto& q) {
               c.SetAlign(Choice<TAlign>(q, {{"alNone", alNone}, {"alClient", alClient}}));
             }},
            {"Font.Name", [](TControl& c, const auto& q) { c.ChangeFont().Name = Text(q); }},
            {"Font.Height",
             [](TControl& c, const auto& q) { c.ChangeFont().Height = Coordinate(q); }},
            {"Font.Color", [](TControl& c, const auto& q) { c.ChangeFont().Color = Color(q); }},
            {"Font.Charset",
             [](TControl& c, const auto& q) {
               // The charset may be written as a number, taken as it is within 0 to 32767, or as
               // one of the two names; other names fail in Choice.
               c.ChangeFont().Charset =
                   q.value.kind == Value::Kind::Integer
                       ? NonNegative(q)
                       : Choice<int>(q, {{"ANSI_CHARSET", ANSI_CHARSET},
                                         {"DEFAULT_CHARSET", DEFAULT_CHARSET}});
             }},
            {"Font.Style", [](TControl& c, const auto& q) { c.ChangeFont().Bold = FontBold(q); }},
        };
    auto setter = setters.find(p.name);
    // Not an error yet: the caller raises it, since it knows which class name to put in the
    // message.
    if (setter == setters.end()) return false;
    setter->second(control, p);
    return true;
  }

  // An empty set gives false, which turns bold off, and a set holding fsBold gives true. Any other
  // style fails, even next to fsBold, so that no style is dropped silently.
  static bool FontBold(const ui::LayoutProperty& p) {
    if (p.value.kind != Value::Kind::Set) Fail(p.line, "Font.Style must be a set");
    bool bold = false;
    for (const auto& item : p.value.items) {
      if (!base::EqualsIgnoringCase(item, "fsBold"))
        Fail(p.line, item + " is not a supported font style");
      bold = true;
    }
    return bold;
  }

  // The form's own properties are tried first and the common control properties last. Properties
  // apply in the order the layout lists them, so a repeated one overwrites the earlier value.
  void SetFormProperty(const ui::LayoutProperty& p) {
    const std::string& n = p.name;
    if (n == "Caption") {
      form_.SetCaption(Text(p));
    } else if (n == "ClientWidth") {
      form_.SetClientWidth(NonNegative(p));
    } else if (n == "ClientHeight") {
      form_.SetClientHeight(NonNegative(p));
    } else if (n == "BorderStyle") {
      form_.BorderStyle = BorderStyle(p);
    } else if (n == "Position") {
      form_.Position =
          Choice<TPosition>(p, {{"poDesigned", poDesigned}, {"poScreenCenter", poScreenCenter}});
    } else if (n == "PixelsPerInch") {
      // The resolution the layout was designed at, which every layout
      // carries; the scaling goes by TextHeight alone.
      NonNegative(p);
    } else if (n == "TextHeight") {
      form_.TextHeight = NonNegative(p);
    } else if (n == "OnShow") {
      form_.OnShow = NotifyHandler(p);
    } else if (n == "OnClose") {
      // Asks for the close shape, with its TCloseAction parameter; an ordinary notify method named
      // here is refused.
      form_.OnClose = CloseHandler(p);
    } else if (n == "Align" || !SetControlProperty(form_, p)) {
      Unknown(p, "a form");
    }
  }

  static void SetPanelProperty(TPanel& panel, const ui::LayoutProperty& p) {
    const std::string& n = p.name;
    if (n == "BevelOuter") {
      panel.BevelOuter = Bevel(p);
    } else if (n == "BevelInner") {
      panel.BevelInner = Bevel(p);
    } else if (n == "BevelWidth") {
      panel.BevelWidth = NonNegative(p);
    } else if (n == "BorderWidth") {
      panel.BorderWidth = NonNegative(p);
    } else if (n == "BorderStyle") {
      panel.BorderStyle = BorderStyle(p);
    } else if (n == "Caption") {
      // Designers give every panel one; panels here draw none.
      Text(p);
    } else if (!SetControlProperty(panel, p)) {
      Unknown(p, "TPanel");
    }
  }

  static void SetLabelProperty(TLabel& label, const ui::LayoutProperty& p) {
    const std::string& n = p.name;
    if (n == "Caption") {
      label.SetCaption(Text(p));
    } else if (n == "Alignment") {
      label.SetAlignment(Choice<TAlignment>(
          p, {{"taLeftJustify", taLeftJustify}, {"taRightJustify", taRightJustify}}));
    } else if (n == "AutoSize") {
      label.SetAutoSize(Bool(p));
    } else if (n == "Transparent") {
      label.Transparent = Bool(p);
    } else if (n == "WordWrap") {
      // False is accepted because it asks for nothing beyond what labels do; only True is refused.
      if (Bool(p)) Fail(p.line, "word wrap is not supported");
    } else if (!SetControlProperty(label, p)) {
      Unknown(p, "TLabel");
    }
  }

  // Not static like the panel and label versions, because OnTimer needs the form and its published
  // table to bind the handler.
  void SetTimerProperty(TTimer& timer, const ui::LayoutProperty& p) {
    const std::string& n = p.name;
    if (n == "Enabled") {
      timer.SetEnabled(Bool(p));
    } else if (n == "Interval") {
      // Int rather than NonNegative, whose limit of 32767 is meant for coordinates: an interval of
      // 60000 has to be accepted. The sign is checked before the cast, since -1 would become a
      // huge unsigned value.
      int interval = Int(p);
      if (interval < 0) Fail(p.line, p.name + " must not be negative");
      timer.SetInterval(static_cast<unsigned>(interval));
    } else if (n == "OnTimer") {
      timer.SetOnTimer(NotifyHandler(p));
    } else if (n == "Left" || n == "Top") {
      Coordinate(p);  // where the designer shows the component; nothing at run time
    } else {
      Unknown(p, "TTimer");
    }
  }

  // The classes made here must match the casts in SetProperty. A class added only here would have
  // its properties skipped without an error, as SetProperty does nothing for a type it does not
  // know.
  static TComponent* MakeComponent(const ui::LayoutObject& object, TForm& owner) {
    if (base::EqualsIgnoringCase(object.className, "TPanel")) return new TPanel(&owner);
    if (base::EqualsIgnoringCase(object.className, "TLabel")) return new TLabel(&owner);
    if (base::EqualsIgnoringCase(object.className, "TTimer")) return new TTimer(&owner);
    Fail(object.line, "unknown class " + object.className);
  }

  void CreateComponent(const ui::LayoutObject& object, TControl* parent) {
    // The search covers the whole form, so a name must be unique even between components in
    // different panels.
    if (object.name.empty() || form_.FindComponent(object.name)) {
      Fail(object.line, "a second component named " + object.name);
    }
    TComponent* component = MakeComponent(object, form_);  // owned by the form from here on
    component->Name = object.name;
    // Comes before any property is set; the matching Loaded call is made in ReadLayout, once the
    // whole layout has been read and scaled.
    component->BeginLoading();
    auto* control = dynamic_cast<TControl*>(component);
    // The cast gives null for a component that is not a control; it is still owned by the form but
    // gets no parent.
    if (control) control->SetParent(parent);
    // A component without a member of its name is accepted; this fails only when the member exists
    // with another class.
    if (!published_.SetField(form_, object.name, component)) {
      Fail(object.line, object.name + " is not a " + object.className + " in the form's class");
    }
    for (const auto& p : object.properties) SetProperty(*component, p);
    // Must stay ahead of the recursion: it ensures that `control` is a panel, and so not null,
    // when it is passed on as the children's parent.
    if (!object.children.empty() && !dynamic_cast<TPanel*>(component)) {
      Fail(object.children.front().line, object.className + " cannot hold components");
    }
    for (const auto& child : object.children) CreateComponent(child, control);
  }

  void SetProperty(TComponent& component, const ui::LayoutProperty& p) {
    if (auto* panel = dynamic_cast<TPanel*>(&component)) return SetPanelProperty(*panel, p);
    if (auto* label = dynamic_cast<TLabel*>(&component)) return SetLabelProperty(*label, p);
    if (auto* timer = dynamic_cast<TTimer*>(&component)) return SetTimerProperty(*timer, p);
  }

  TForm& form_;
  const PublishedTable& published_;
};

}  // namespace

void TForm::ReadLayout(const std::string& className, const PublishedTable& published) {
  const std::string resource = base::AsciiUppercase(className);
  std::optional<std::string> text = Application->FindLayout(resource);
  // Thrown outside the try block, so the handler below does not prefix the layout's name a second
  // time.
  if (!text) throw ELayoutError("Layout " + resource + " not found");
  BeginLoading();
  try {
    // The parsed layout is a temporary that lives until Read returns, which keeps the references
    // handed out by Text and HandlerName valid throughout.
    LayoutReader(*this, published).Read(ui::ParseLayout(*text), className);
  } catch (const ELayoutError& e) {
    throw ELayoutError("Layout " + resource + ", " + e.Message());
  }
  // Runs after all properties are in, because it needs both TextHeight and the form's final font,
  // and before the Loaded calls, so that these find the scaled sizes.
  ScaleToTextHeight();
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->Loaded();
  Loaded();
}

void TForm::ScaleToTextHeight() {
  if (TextHeight <= 0) return;
  ui::Backend& backend = Application->Backend();
  // Measures the form's own font on this system. With 13 in the layout and 26 measured here, a
  // width of 100 becomes 200.
  int actual = backend.TextHeight(Font().ToFontSpec(backend));
  // A height of zero or less would collapse every size, and an equal one needs no scaling.
  if (actual <= 0 || actual == TextHeight) return;
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(actual, TextHeight);
  // Only the size is scaled; the form's Left and Top stay as the layout gave them.
  SetBounds(Left(), Top(), ui::ScaleInt(Width(), actual, TextHeight),
            ui::ScaleInt(Height(), actual, TextHeight));
}
