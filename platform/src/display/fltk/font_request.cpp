// The ASL font requester: a small chooser of our own with the fonts this
// backend has, a size, and a sample of the choice.
#include "display/fltk/dialogs.h"
#include "display/fltk/fltk_backend.h"
#include "display/fltk/fonts.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_ask.H>
#include <cctype>

namespace platform::display::fltk {

namespace {

// Builds a list of font names beside a size field, with a sample box below, and turns the state of
// those widgets into a FontSpec on demand. Both widgets call showSample() on a change, and
// accept() tests the same chosen() value before OK may close the dialog. ShowFontRequest reads
// chosen() once more after run() returns, so the dialog object has to outlive the run.
constexpr int ListWidth = 190;
constexpr int ListHeight = 150;
constexpr int SideWidth = 150;
constexpr int SampleHeight = 44;

// Both names are lowered in copies first; the casts to unsigned char matter because tolower is
// undefined for negative char values.
bool SameName(const std::string& a, const char* b)
{
    std::string lowerA;
    std::string lowerB = b;
    for (char c : a)
        lowerA += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lowerB)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowerA == lowerB;
}

class FontDialog final : public ButtonDialog {
public:
    explicit FontDialog(const FontRequestModel& request)
        : ButtonDialog(request.title,
                       {ButtonText(request.positiveText, "OK"), ButtonText(request.negativeText, "Cancel")},
                       ListWidth + Margin + SideWidth, ListHeight + Margin + SampleHeight)
    {
        list_ = new Fl_Hold_Browser(Margin, Margin, ListWidth, ListHeight);
        // names_ gets the families in the same order as the list's lines, which chosen() relies on
        // to get from a line back to a name.
        for (const FontFamily& family : FontFamilies())
            if (!request.fixedWidthOnly || family.fixed)
                names_.push_back(family.name);
        for (const std::string& name : names_) {
            list_->add(name.c_str());
            // Browser lines count from 1, so size() is the number of the line just added.
            if (SameName(name, request.initial.name.c_str()))
                list_->value(list_->size());
        }
        if (!list_->value() && list_->size())
            list_->value(1);
        list_->callback([](Fl_Widget*, void* dialog) { static_cast<FontDialog*>(dialog)->showSample(); }, this);
        size_ = new Fl_Spinner(Margin * 2 + ListWidth + 50, Margin, 70, 24, "Size:");
        size_->range(request.minHeight, request.maxHeight);
        size_->step(1);
        size_->value(request.initial.height);
        size_->callback([](Fl_Widget*, void* dialog) { static_cast<FontDialog*>(dialog)->showSample(); }, this);
        sample_ = new Fl_Box(Margin, Margin * 2 + ListHeight, contentWidth(), SampleHeight, "AaBbCc 0123");
        sample_->box(FL_DOWN_BOX);
        sample_->align(FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        end();
        showSample();
    }

    FontSpec chosen() const
    {
        int line = list_->value();
        std::string name = line > 0 ? names_[static_cast<std::size_t>(line - 1)] : std::string();
        return {name, static_cast<int>(size_->value())};
    }

protected:
    // A font this backend cannot show is refused, so OK never answers a
    // font that OpenDiskFont would then fail to open.
    bool accept(int index) override
    {
        // Button 0 is the positive one; any other button closes the dialog whatever is selected.
        if (index != 0 || ToolkitFontOf(chosen()))
            return true;
        fl_beep();
        return false;
    }

private:
    void showSample()
    {
        // The drawing fallback keeps a sample visible even for a choice that accept() refuses,
        // such as topaz at 10.
        ToolkitFont font = DrawingFontOf(chosen());
        sample_->labelfont(font.face);
        sample_->labelsize(font.size);
        sample_->redraw();
    }

    std::vector<std::string> names_;
    // The dialog owns these widgets as an FLTK group and deletes them as its children.
    Fl_Hold_Browser* list_;
    Fl_Spinner* size_;
    Fl_Box* sample_;
};

}  // namespace

std::optional<FontChoice> ShowFontRequest(Fl_Window* parent, const FontRequestModel& request)
{
    FontDialog dialog(request);
    std::optional<int> answer = dialog.run(parent);
    // An empty optional also compares unequal to 0, so this covers both Cancel and a dialog that
    // could not run.
    if (answer != 0)
        return std::nullopt;
    return FontChoice{dialog.chosen(), FS_NORMAL, FPF_DISKFONT};
}

}  // namespace platform::display::fltk
