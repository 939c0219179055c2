// The widgets of the GadTools gadget kinds. None of them takes keyboard
// focus except the string gadget, so plain keys reach the window as
// VANILLAKEY messages, as GadTools delivers them; and none reacts to its
// underlined letter by itself, since the window routes Alt+letter.
#include "display/fltk/gadget_views.h"

#include "display/fltk/fonts.h"
#include "display/fltk/keys.h"
#include "display/fltk/labels.h"
#include "display/fltk/painting.h"

#include "display/fltk/toolkit_draw.h"
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <textdraw/TextDraw.h>

namespace platform::display::fltk {

namespace {

constexpr int TextInset = 4;

Fl_Align AlignmentOf(LabelPlacement placement)
{
    switch (placement) {
    case LabelPlacement::Above:
        return FL_ALIGN_TOP;
    case LabelPlacement::Below:
        return FL_ALIGN_BOTTOM;
    case LabelPlacement::Left:
        return FL_ALIGN_LEFT;
    case LabelPlacement::Right:
        return FL_ALIGN_RIGHT;
    case LabelPlacement::In:
        return FL_ALIGN_CENTER | FL_ALIGN_INSIDE;
    case LabelPlacement::None:
        break;
    }
    return FL_ALIGN_CENTER | FL_ALIGN_INSIDE;
}

// The label as GadTools draws it: placed as asked, in the label font, in
// the highlight pen (2) when NG_HIGHLABEL is set, else the text pen (1),
// each in a shade that reads on the window's grey.
void ApplyLabel(Fl_Widget& widget, const GadgetModel& model)
{
    if (model.placement == LabelPlacement::None || model.label.empty())
        widget.label(nullptr);
    else
        widget.copy_label(ToolkitLabel(model.label, model.underscore).c_str());
    widget.align(AlignmentOf(model.placement));
    ToolkitFont font = DrawingFontOf(model.labelFont);
    widget.labelfont(font.face);
    widget.labelsize(font.size);
    widget.labelcolor(TextPenColour(model.highlightLabel ? 2 : 1, 0));
}

// The label and the disabled state, which every kind shows alike.
void ApplyLabelAndState(Fl_Widget& widget, const GadgetModel& model)
{
    ApplyLabel(widget, model);
    if (model.disabled)
        widget.deactivate();
    else
        widget.activate();
}

// The kinds that show texts of their own show them in the label font.
template <typename TextWidget>
void ApplyTextFont(TextWidget& widget, const GadgetModel& model)
{
    ToolkitFont font = DrawingFontOf(model.labelFont);
    widget.textfont(font.face);
    widget.textsize(font.size);
}

UWORD CurrentQualifier() { return QualifierOf(Fl::event_state()); }

// Buttons and list views never hold the keyboard: FLTK would otherwise give
// them the focus on a click and act on Space or the cursor keys itself.
bool TakesKeys(int event) { return event == FL_FOCUS || event == FL_KEYBOARD || event == FL_SHORTCUT; }

// ---- Button --------------------------------------------------------------------------------

class ButtonView final : public Fl_Button, public GadgetView {
public:
    ButtonView(Window* window, Gadget* gadget, int x, int y, int w, int h)
        : Fl_Button(x, y, w, h), GadgetView(window, gadget)
    {
        clear_visible_focus();
        callback([](Fl_Widget* widget, void*) { static_cast<ButtonView*>(widget)->released(); });
    }

    Fl_Widget& widget() override { return *this; }

    void update(const GadgetModel& model) override
    {
        ApplyLabelAndState(*this, model);
        redraw();
    }

    void activateByKey() override { PostGadgetUp(amigaWindow(), gadget(), 0, CurrentQualifier()); }

    int handle(int event) override { return TakesKeys(event) ? 0 : Fl_Button::handle(event); }

private:
    void released() { PostGadgetUp(amigaWindow(), gadget(), 0, CurrentQualifier()); }
};

// ---- List view ----------------------------------------------------------------------------

class ListView final : public Fl_Browser, public GadgetView {
public:
    ListView(Window* window, Gadget* gadget, int x, int y, int w, int h)
        : Fl_Browser(x, y, w, h), GadgetView(window, gadget)
    {
        clear_visible_focus();
        when(FL_WHEN_RELEASE_ALWAYS);
        selection_color(PenColour(3));
        callback([](Fl_Widget* widget, void*) { static_cast<ListView*>(widget)->chosen(); });
    }

    Fl_Widget& widget() override { return *this; }

    int handle(int event) override { return TakesKeys(event) ? 0 : Fl_Browser::handle(event); }

    void update(const GadgetModel& model) override
    {
        ApplyLabelAndState(*this, model);
        ApplyTextFont(*this, model);
        type(model.readOnly ? FL_NORMAL_BROWSER : FL_HOLD_BROWSER);
        if (model.rows != rows_)
            fillRows(model.rows);
        showSelection(model.selected);
        if (model.firstVisible != shownTop_) {
            shownTop_ = model.firstVisible;
            if (shownTop_ >= 0 && shownTop_ < size())
                topline(shownTop_ + 1);
        }
        redraw();
    }

private:
    // The rows are drawn, sized and measured here as plain text: the
    // browser's own drawing would read '@' as the start of a format code.
    textdraw::Style rowStyle() const
    {
        textdraw::Style style;
        style.font = textdraw::FontFromFltk(textfont(), textsize());
        style.align = textdraw::Align::Left;
        return style;
    }

    int item_height(void*) const override { return textdraw::LineHeight(rowStyle().font) + RowSpacing; }

    int item_width(void* item) const override
    {
        return textdraw::Measure(item_text(item), rowStyle()).w + 2 * RowInset;
    }

    void item_draw(void* item, int x, int y, int w, int h) const override
    {
        textdraw::Style style = rowStyle();
        Fl_Color colour = textcolor();
        if (item_selected(item))
            colour = fl_contrast(colour, selection_color());
        style.colour = active_r() ? colour : fl_inactive(colour);
        textdraw::Draw(item_text(item), {x + RowInset, y, w - 2 * RowInset, h}, style);
    }

    void fillRows(const std::vector<std::string>& rows)
    {
        int top = topline();
        clear();
        for (const std::string& row : rows)
            add(row.c_str());
        rows_ = rows;
        if (top > 0 && top <= size())
            topline(top);
    }

    void showSelection(LONG row)
    {
        selected_ = row;
        if (row >= 0 && row < size())
            value(static_cast<int>(row) + 1);
        else
            deselect();
    }

    // A click below the last row chooses nothing; the selection stays.
    void chosen()
    {
        if (type() != FL_HOLD_BROWSER)
            return;
        int line = value();
        if (line <= 0) {
            showSelection(selected_);
            return;
        }
        LONG row = line - 1;
        selected_ = row;
        SetListSelection(gadget(), row);
        PostGadgetUp(amigaWindow(), gadget(), static_cast<UWORD>(row), CurrentQualifier());
    }

    static constexpr int RowInset = 3;
    static constexpr int RowSpacing = 2;

    std::vector<std::string> rows_;
    LONG selected_ = -1;
    LONG shownTop_ = 0;
};

// ---- Text and number displays ----------------------------------------------------------------

class DisplayView final : public Fl_Widget, public GadgetView {
public:
    DisplayView(Window* window, Gadget* gadget, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), GadgetView(window, gadget)
    {
        clear_visible_focus();
    }

    Fl_Widget& widget() override { return *this; }

    void update(const GadgetModel& model) override
    {
        ApplyLabelAndState(*this, model);
        box(model.border ? FL_DOWN_BOX : FL_NO_BOX);
        font_ = DrawingFontOf(model.labelFont);
        shown_ = model.kind == GadgetKind::Number ? std::to_string(model.number) : model.text;
        redraw();
    }

protected:
    void draw() override
    {
        draw_box(box() == FL_NO_BOX ? FL_FLAT_BOX : box(), color());
        fl_push_clip(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()),
                     h() - Fl::box_dh(box()));
        textdraw::Style style;
        style.font = textdraw::FontFromFltk(font_.face, font_.size);
        style.colour = active_r() ? PenColour(1) : fl_inactive(PenColour(1));
        style.align = textdraw::Align::Left;
        textdraw::Draw(shown_, {x() + TextInset, y(), w() - 2 * TextInset, h()}, style);
        fl_pop_clip();
        if (align() & FL_ALIGN_INSIDE)
            draw_label();
    }

private:
    ToolkitFont font_;
    std::string shown_;
};

// ---- String gadget ---------------------------------------------------------------------------

class StringView final : public Fl_Input, public GadgetView {
public:
    StringView(Window* window, Gadget* gadget, int x, int y, int w, int h)
        : Fl_Input(x, y, w, h), GadgetView(window, gadget)
    {
        when(FL_WHEN_CHANGED);
        callback([](Fl_Widget* widget, void*) { static_cast<StringView*>(widget)->edited(); });
    }

    Fl_Widget& widget() override { return *this; }

    void update(const GadgetModel& model) override
    {
        ApplyLabelAndState(*this, model);
        ApplyTextFont(*this, model);
        if (model.maxChars > 0)
            maximum_size(model.maxChars);
        if (model.text != value())
            value(model.text.c_str());
        redraw();
    }

    void activateByKey() override { takeKeyboard(); }

    void takeKeyboard() override
    {
        if (!active_r())
            return;
        invited_ = true;
        take_focus();
        position(size());
    }

    // The field takes the keyboard only when the user clicks it or the
    // program activates it, never because FLTK passes the focus on (when a
    // window opens or a dialog closes): until then keys are the window's.
    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH:
            invited_ = true;
            return Fl_Input::handle(event);
        case FL_FOCUS:
            return invited_ ? Fl_Input::handle(event) : 0;
        case FL_UNFOCUS:
            invited_ = false;
            return Fl_Input::handle(event);
        case FL_KEYBOARD:
            return handleKey();
        case FL_SHORTCUT:
            return 0;  // its underlined letter is routed by the window
        default:
            return Fl_Input::handle(event);
        }
    }

private:
    int handleKey()
    {
        int key = Fl::event_key();
        if (key == FL_Enter || key == FL_KP_Enter || key == FL_Tab) {
            endEdit(key == FL_Tab ? 9 : 13);
            return 1;
        }
        if (Fl_Input::handle(FL_KEYBOARD))
            return 1;
        // Cursor keys that the field cannot use stay with it rather than
        // moving the focus to another gadget.
        return key == FL_Up || key == FL_Down || key == FL_Left || key == FL_Right;
    }

    void edited() { SetStringText(gadget(), value()); }

    // Like Intuition, the gadget lets the keyboard go when the edit ends.
    void endEdit(UWORD code)
    {
        SetStringText(gadget(), value());
        Fl_Window* top = Fl_Widget::window();
        PostGadgetUp(amigaWindow(), gadget(), code, CurrentQualifier());
        if (top)
            Fl::focus(top);
    }

    bool invited_ = false;
};

}  // namespace

GadgetView* MakeGadgetView(Window* window, Gadget* gadget, int originX, int originY)
{
    const GadgetModel& model = ModelOf(gadget);
    int x = originX + model.left;
    int y = originY + model.top;
    GadgetView* view = nullptr;
    switch (model.kind) {
    case GadgetKind::Button:
        view = new ButtonView(window, gadget, x, y, model.width, model.height);
        break;
    case GadgetKind::ListView:
        view = new ListView(window, gadget, x, y, model.width, model.height);
        break;
    case GadgetKind::Text:
    case GadgetKind::Number:
        view = new DisplayView(window, gadget, x, y, model.width, model.height);
        break;
    case GadgetKind::String:
        view = new StringView(window, gadget, x, y, model.width, model.height);
        break;
    }
    view->update(model);
    return view;
}

bool IsStringGadgetWidget(const Fl_Widget* widget) { return dynamic_cast<const StringView*>(widget) != nullptr; }

}  // namespace platform::display::fltk
