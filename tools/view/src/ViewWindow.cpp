// One window per run: a picture scaled to fit, a selectable text, or an
// AmigaGuide page with its navigation buttons. Pictures and guides are
// decoded before the window opens; a text is decoded while it shows.
#include "ViewWindow.h"

#include "ToolDisplay.h"
#include "WrappedTextView.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace view {

namespace {

// Height of the menu bar and also of the guide's row of buttons; InitialSize adds it once, for the
// menu.
constexpr int BarHeight = 28;

// "docs/intro.guide" gives "intro.guide"; a path without a slash is returned whole.
std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds a reference to the picture, not a copy, so the document must outlive the widget.
class PictureBox : public Fl_Widget {
public:
    PictureBox(int x, int y, int w, int h, const Picture& picture) : Fl_Widget(x, y, w, h), picture_(picture) {}

    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), fl_rgb_color(48, 48, 48));
        const Size target = FitInto(DisplaySize(picture_), {w(), h()});
        // Scaling is done again only when the target size changes, so a redraw after the window
        // was covered reuses the pixels in shown_.
        if (!(target == shownSize_)) {
            shown_ = RenderForDisplay(picture_, target);
            shownSize_ = target;
        }
        // The picture is centred in the box: 600 pixels in a width of 640 leave 20 on the left.
        // The final 3 is the number of bytes for each pixel.
        if (!shown_.empty())
            fl_draw_image(shown_.data(), x() + (w() - target.width) / 2, y() + (h() - target.height) / 2, target.width,
                          target.height, 3);
    }

private:
    const Picture& picture_;
    std::vector<std::uint8_t> shown_;
    Size shownSize_;
};

// With VORBIX_VIEW_EXIT_AFTER_LOAD set (for the benchmarks), the text
// window says on standard error when its first page is drawn and when the
// whole text is in, and closes then.
bool ExitAfterLoad() { return std::getenv("VORBIX_VIEW_EXIT_AFTER_LOAD") != nullptr; }

class TextView : public WrappedTextView {
public:
    using WrappedTextView::WrappedTextView;

    void draw() override
    {
        // The message has to come after the base class has drawn, since it marks the moment the
        // page is there; drawn_ keeps later redraws from repeating it.
        WrappedTextView::draw();
        if (!drawn_ && ExitAfterLoad())
            std::fputs("first page drawn\n", stderr);
        drawn_ = true;
    }

private:
    bool drawn_ = false;
};

// A text is decoded and reaches the display in pieces while no events
// wait: the first page shows at once, the title counts the rest in and the
// pointer stays busy until all of it is there.
class TextPane {
public:
    // The first piece is decoded here, before the window is shown, so that its first drawing has
    // text in it. The idle callback is added only if more remains, and it holds this pane's
    // address, so the pane must stay where it is until the callback is removed.
    TextPane(int x, int y, int w, int h, TextDecoder decoder, const MappedFile& file, Fl_Window& window,
             std::string title)
        : decoder_(decoder), file_(file), display_(new TextView(x, y, w, h)), window_(window), title_(std::move(title))
    {
        NewBuffer();
        AppendPiece(FirstPiece);
        ShowProgress();
        if (!decoder_.Done())
            Fl::add_idle(LoadMore, this);
    }
    // The window may be closed while text is still loading; without this the idle callback would
    // be left with a pointer to a destroyed pane.
    ~TextPane() { Fl::remove_idle(LoadMore, this); }

    Fl_Widget* Widget() { return display_; }

    void Copy()
    {
        // With nothing selected the clipboard keeps what it had. The 1 given to Fl::copy means the
        // clipboard; WrappedTextView uses 0, the primary selection, when the mouse is released.
        const std::string selected = display_->selection();
        if (!selected.empty())
            Fl::copy(selected.data(), int(selected.size()), 1);
    }

    void SelectAll() { display_->selectAll(); }

    void ShowProgress()
    {
        // The cursor can be set only on a window that is shown, which is why RunViewWindow calls
        // this once more after show(). The percentage is worked out only while decoding is
        // unfinished: 4 MiB of 10 MiB gives 400 / 10, so "40%".
        const bool done = decoder_.Done();
        if (window_.shown())
            window_.cursor(done ? FL_CURSOR_DEFAULT : FL_CURSOR_WAIT);
        shownTitle_ =
            done ? title_ : title_ + " - loading " + std::to_string(decoder_.Position() * 100 / decoder_.size()) + "%";
        // label() keeps the pointer and does not copy the text, so the string has to live in a
        // member.
        window_.label(shownTitle_.c_str());
    }

private:
    // The first piece is small to get the window open quickly. Later ones are larger, but events
    // wait while a piece is decoded, so a bigger LaterPiece would make the window answer more
    // slowly.
    static constexpr std::size_t FirstPiece = std::size_t(64) << 10;
    static constexpr std::size_t LaterPiece = std::size_t(4) << 20;

    // Room for the whole text as most texts decode (one byte for each), so
    // that it need not grow, and copy itself, on the way.
    void NewBuffer()
    {
        display_->clear();
        display_->reserve(decoder_.size());
    }

    void AppendPiece(std::size_t size)
    {
        // Next moves the position on, so the start of the piece must be noted before the call.
        const std::size_t from = decoder_.Position();
        const TextDecoder::Piece piece = decoder_.Next(size);
        // A text found not to be UTF-8 starts again from its beginning.
        if (piece.startsOver)
            NewBuffer();
        else
            file_.Release(decoder_.Characters().subspan(from, decoder_.Position() - from));
        // This comes after NewBuffer, so that when the text starts over its new first piece is not
        // cleared away with the old text.
        display_->append(piece.text);
    }

    // FLTK takes a plain function and a pointer, hence the static method with the pane in data. It
    // handles one piece for each call, which lets the event loop run in between.
    static void LoadMore(void* data)
    {
        auto* self = static_cast<TextPane*>(data);
        self->AppendPiece(LaterPiece);
        self->ShowProgress();
        if (!self->decoder_.Done())
            return;
        // An idle callback is called again and again until it is removed, and would keep the
        // processor busy with nothing left to do.
        Fl::remove_idle(LoadMore, data);
        if (ExitAfterLoad()) {
            std::fputs("whole text loaded\n", stderr);
            self->window_.hide();
        }
    }

    TextDecoder decoder_;
    const MappedFile& file_;
    TextView* display_;  // owned by the window
    Fl_Window& window_;
    std::string title_;
    std::string shownTitle_;
};

class GuidePane {
public:
    // The widgets made here join the window because it is still the current group; RunViewWindow
    // must therefore build the pane before it calls window.end().
    GuidePane(int x, int y, int w, int h, Guide guide, Fl_Window& window, std::string name)
        : navigator_(std::move(guide)), window_(window), name_(std::move(name))
    {
        const char* labels[] = {"Contents", "Retrace", "Browse <", "Browse >"};
        Fl_Callback* actions[] = {OnContents, OnBack, OnPrevious, OnNext};
        for (int i = 0; i < 4; ++i) {
            // Buttons are 90 wide and start 94 apart: with x at 0 the last one covers 286 to 376,
            // and the status text begins at 380.
            auto* button = new Fl_Button(x + 4 + i * 94, y + 2, 90, BarHeight - 4, labels[i]);
            button->callback(actions[i], this);
        }
        status_ = new Fl_Box(x + 4 + 4 * 94, y + 2, w - 8 - 4 * 94, BarHeight - 4);
        status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        help_ = new Fl_Help_View(x, y + BarHeight, w, h - BarHeight);
        // The link callback receives the widget and the address but no data of ours, so OnLink
        // finds the pane through user_data.
        help_->user_data(this);
        help_->link(OnLink);
        help_->textfont(FL_COURIER);
        help_->textsize(14);
        // Comes last because Show uses both help_ and status_.
        Show();
    }

    Fl_Widget* Widget() { return help_; }

private:
    void Show()
    {
        // page_ is kept after its HTML is handed over because OnLink looks up the number of a link
        // in its targets. Both are replaced together, so the numbers match the page on display.
        page_ = RenderGuideNode(navigator_.Node());
        help_->value(page_.html.c_str());
        const std::string& title = navigator_.Node().title;
        title_ = "vorbix-view: " + name_ + (title.empty() ? "" : " - " + title);
        window_.label(title_.c_str());
        // Removes a complaint left from an earlier step that failed.
        status_->copy_label("");
    }

    void Complain(const std::string& text) { status_->copy_label(text.c_str()); }

    // The buttons' callbacks pass on what the navigator returned; false leaves the page as it is
    // and puts a message beside the buttons.
    void Go(bool moved)
    {
        if (moved)
            Show();
        else
            Complain("There is no such node.");
    }

    static void OnContents(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->Go(p->navigator_.Contents());
    }
    static void OnBack(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->Go(p->navigator_.Back());
    }
    static void OnNext(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->Go(p->navigator_.Next());
    }
    static void OnPrevious(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->Go(p->navigator_.Previous());
    }

    // Fl_Help_View asks us to load "link:N"; we answer that there is nothing
    // to load and change the page once the view has finished handling the click.
    static const char* OnLink(Fl_Widget* widget, const char* uri)
    {
        auto* self = static_cast<GuidePane*>(widget->user_data());
        const std::string text = uri ? uri : "";
        // Whatever stands before the last "link:" is skipped, and the 5 steps over the word
        // itself, so "link:12" gives index 12. An index beyond the page's targets is ignored.
        const std::size_t colon = text.rfind("link:");
        if (colon != std::string::npos) {
            const std::size_t index = std::strtoul(text.c_str() + colon + 5, nullptr, 10);
            if (index < self->page_.targets.size()) {
                // The target is copied because page_ may be replaced before the timeout runs.
                self->pendingTarget_ = self->page_.targets[index];
                Fl::add_timeout(0.0, FollowLater, self);
            }
        }
        return nullptr;
    }

    static void FollowLater(void* data)
    {
        // Runs from the event loop, where Show may replace the view's content. When the target
        // cannot be followed, the page stays and the status text names it.
        auto* self = static_cast<GuidePane*>(data);
        if (self->navigator_.Follow(self->pendingTarget_))
            self->Show();
        else
            self->Complain("Cannot follow the link to \"" + self->pendingTarget_ + "\".");
    }

    GuideNavigator navigator_;
    Fl_Window& window_;
    std::string name_;
    std::string title_;
    std::string pendingTarget_;
    GuidePage page_;
    // The window owns these two widgets; the pane just points to them.
    Fl_Help_View* help_ = nullptr;
    Fl_Box* status_ = nullptr;
};

// Fits TextPane's methods to the form of an FLTK callback; the pane is the data pointer given to
// menu->add.
struct TextMenu {
    static void Copy(Fl_Widget*, void* pane) { static_cast<TextPane*>(pane)->Copy(); }
    static void SelectAll(Fl_Widget*, void* pane) { static_cast<TextPane*>(pane)->SelectAll(); }
};

// The text of a text document as the file holds it; a hex dump is plain ASCII already.
TextDecoder DecoderFor(const Document& document)
{
    if (document.kind != Document::Kind::HexDump)
        return {document.Characters(), document.TextKind()};
    // The decoder reads the dump straight from document.text, so the document must stay alive as
    // long as the pane.
    const auto* dump = reinterpret_cast<const std::uint8_t*>(document.text.data());
    return {Bytes(dump, document.text.size()), TextDecoder::Kind::Plain};
}

// Fl::run returns once no window is shown, so hiding the program's one window ends it.
void Quit(Fl_Widget* widget, void*) { widget->window()->hide(); }

Size InitialSize(const Document& document)
{
    if (document.kind != Document::Kind::Picture)
        return {760, 560};
    const Size picture = DisplaySize(document.picture);
    // The bar is taken off here and added again at the end, so the height with the bar stays
    // within nine tenths of the screen. On 1920x1080 the picture gets 1728x944.
    const Size screen = {Fl::w() * 9 / 10, Fl::h() * 9 / 10 - BarHeight};
    Size fitted = FitInto(picture, screen);
    // A picture of at least 200x150 is not enlarged to fill the screen: a 640x480 one opens at its
    // own size. Smaller ones keep the enlarged size.
    if (fitted.width > picture.width && picture.width >= 200 && picture.height >= 150)
        fitted = picture;
    return {std::max(fitted.width, 240), std::max(fitted.height, 120) + BarHeight};
}

std::string WindowTitle(const std::string& name, const Document& document)
{
    if (document.kind != Document::Kind::Picture)
        return "vorbix-view: " + name;
    // The size in the title is the picture's own width and height, not what DisplaySize makes of
    // them.
    const Picture& picture = document.picture;
    return "vorbix-view: " + name + " - " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           ", " + picture.depthText;
}

}  // namespace

int RunViewWindow(const std::string& path, const Document& document, const MappedFile& file)
{
    // Must come before InitialSize, which asks FLTK for the size of the screen. The message has
    // been printed when this fails.
    if (!OpenToolDisplay("vorbix-view"))
        return 1;

    const std::string name = BaseName(path);
    const std::string title = WindowTitle(name, document);
    const Size size = InitialSize(document);
    // The order of declaration matters. title comes before the window, whose label points into it;
    // the panes come after it, so they are destroyed first, while the window they refer to still
    // exists.
    Fl_Double_Window window(size.width, size.height, title.c_str());
    auto* menu = new Fl_Menu_Bar(0, 0, size.width, BarHeight);
    std::unique_ptr<TextPane> text;
    std::unique_ptr<GuidePane> guide;
    Fl_Widget* body = nullptr;
    const int bodyHeight = size.height - BarHeight;
    menu->add("&File/&Quit", FL_CTRL + 'q', Quit);
    switch (document.kind) {
    case Document::Kind::Picture:
        body = new PictureBox(0, BarHeight, size.width, bodyHeight, document.picture);
        break;
    case Document::Kind::Guide:
        guide = std::make_unique<GuidePane>(0, BarHeight, size.width, bodyHeight, document.guide, window, name);
        body = guide->Widget();
        break;
    default:
        text =
            std::make_unique<TextPane>(0, BarHeight, size.width, bodyHeight, DecoderFor(document), file, window, title);
        // The menu items carry the pane's address, so they are added after it has been made.
        menu->add("&Edit/&Copy", FL_CTRL + 'c', TextMenu::Copy, text.get());
        menu->add("&Edit/Select &All", FL_CTRL + 'a', TextMenu::SelectAll, text.get());
        body = text->Widget();
        break;
    }
    // Makes the body take up the change in height when the window is resized, while the menu bar
    // keeps its own.
    window.resizable(body);
    window.end();
    window.show();
    if (text)
        text->ShowProgress();
    return Fl::run() == 0 ? 0 : 1;
}

}  // namespace view
