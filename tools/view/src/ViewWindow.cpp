// One window per run: a picture scaled to fit, a selectable text, or an
// AmigaGuide page with its navigation buttons. Everything it shows was
// decoded before the window opens; this file only draws and reacts.
#include "ViewWindow.h"

#include "ToolDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Help_View.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace view {

namespace {

constexpr int BarHeight = 28;

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class PictureBox : public Fl_Widget {
public:
    PictureBox(int x, int y, int w, int h, const Picture& picture) : Fl_Widget(x, y, w, h), picture_(picture) {}

    void draw() override
    {
        fl_rectf(x(), y(), w(), h(), fl_rgb_color(48, 48, 48));
        const Size target = fitInto(displaySize(picture_), {w(), h()});
        if (!(target == shownSize_)) {
            shown_ = renderForDisplay(picture_, target);
            shownSize_ = target;
        }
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
bool exitAfterLoad() { return std::getenv("VORBIX_VIEW_EXIT_AFTER_LOAD") != nullptr; }

class TextView : public Fl_Text_Display {
public:
    using Fl_Text_Display::Fl_Text_Display;

    void draw() override
    {
        Fl_Text_Display::draw();
        if (!drawn_ && exitAfterLoad())
            std::fputs("first page drawn\n", stderr);
        drawn_ = true;
    }

    // Lets go of the buffer without handing its whole text to the display's
    // callbacks, as buffer(nullptr) would: for a big text that copy alone
    // took as much memory again.
    void detach()
    {
        if (!mBuffer)
            return;
        mBuffer->remove_modify_callback(buffer_modified_cb, this);
        mBuffer->remove_predelete_callback(buffer_predelete_cb, this);
        mBuffer = nullptr;
    }

private:
    bool drawn_ = false;
};

// A large text reaches the display in pieces while no events wait: the first
// page shows at once, the title counts the rest in and the pointer stays
// busy until all of it is there.
class TextPane {
public:
    TextPane(int x, int y, int w, int h, const std::string& text, Fl_Window& window, std::string title)
        : buffer_(int(text.size())), display_(new TextView(x, y, w, h)), text_(text), window_(window),
          title_(std::move(title))
    {
        display_->buffer(&buffer_);
        display_->textfont(FL_COURIER);
        display_->textsize(14);
        appendPiece(FirstPiece);
        showProgress();
        if (loaded_ < text_.size())
            Fl::add_idle(loadMore, this);
    }
    ~TextPane()
    {
        Fl::remove_idle(loadMore, this);
        display_->detach();
    }

    Fl_Widget* widget() { return display_; }

    void copy()
    {
        char* selected = buffer_.selection_text();
        if (selected && *selected)
            Fl::copy(selected, int(std::strlen(selected)), 1);
        std::free(selected);
    }

    void selectAll() { buffer_.select(0, buffer_.length()); }

private:
    static constexpr std::size_t FirstPiece = std::size_t(64) << 10;
    static constexpr std::size_t LaterPiece = std::size_t(4) << 20;

    // Appends up to size more bytes, never ending inside a UTF-8 sequence.
    void appendPiece(std::size_t size)
    {
        std::size_t end = std::min(text_.size(), loaded_ + size);
        while (end < text_.size() && end > loaded_ && (std::uint8_t(text_[end]) & 0xC0) == 0x80)
            --end;
        buffer_.append(text_.substr(loaded_, end - loaded_).c_str());
        loaded_ = end;
    }

    void showProgress()
    {
        const bool done = loaded_ >= text_.size();
        if (window_.shown())
            window_.cursor(done ? FL_CURSOR_DEFAULT : FL_CURSOR_WAIT);
        shownTitle_ = done ? title_ : title_ + " - loading " + std::to_string(loaded_ * 100 / text_.size()) + "%";
        window_.label(shownTitle_.c_str());
    }

    static void loadMore(void* data)
    {
        auto* self = static_cast<TextPane*>(data);
        self->appendPiece(LaterPiece);
        self->showProgress();
        if (self->loaded_ < self->text_.size())
            return;
        Fl::remove_idle(loadMore, data);
        if (exitAfterLoad()) {
            std::fputs("whole text loaded\n", stderr);
            self->window_.hide();
        }
    }

    Fl_Text_Buffer buffer_;
    TextView* display_;  // owned by the window
    const std::string& text_;
    std::size_t loaded_ = 0;
    Fl_Window& window_;
    std::string title_;
    std::string shownTitle_;
};

class GuidePane {
public:
    GuidePane(int x, int y, int w, int h, Guide guide, Fl_Window& window, std::string name)
        : navigator_(std::move(guide)), window_(window), name_(std::move(name))
    {
        const char* labels[] = {"Contents", "Retrace", "Browse <", "Browse >"};
        Fl_Callback* actions[] = {onContents, onBack, onPrevious, onNext};
        for (int i = 0; i < 4; ++i) {
            auto* button = new Fl_Button(x + 4 + i * 94, y + 2, 90, BarHeight - 4, labels[i]);
            button->callback(actions[i], this);
        }
        status_ = new Fl_Box(x + 4 + 4 * 94, y + 2, w - 8 - 4 * 94, BarHeight - 4);
        status_->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        help_ = new Fl_Help_View(x, y + BarHeight, w, h - BarHeight);
        help_->user_data(this);
        help_->link(onLink);
        help_->textfont(FL_COURIER);
        help_->textsize(14);
        show();
    }

    Fl_Widget* widget() { return help_; }

private:
    void show()
    {
        page_ = renderGuideNode(navigator_.node());
        help_->value(page_.html.c_str());
        const std::string& title = navigator_.node().title;
        title_ = "vorbix-view: " + name_ + (title.empty() ? "" : " - " + title);
        window_.label(title_.c_str());
        status_->copy_label("");
    }

    void complain(const std::string& text) { status_->copy_label(text.c_str()); }

    void go(bool moved)
    {
        if (moved)
            show();
        else
            complain("There is no such node.");
    }

    static void onContents(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->go(p->navigator_.contents());
    }
    static void onBack(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->go(p->navigator_.back());
    }
    static void onNext(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->go(p->navigator_.next());
    }
    static void onPrevious(Fl_Widget*, void* self)
    {
        auto* p = static_cast<GuidePane*>(self);
        p->go(p->navigator_.previous());
    }

    // Fl_Help_View asks us to load "link:N"; we answer that there is nothing
    // to load and change the page once the view has finished handling the click.
    static const char* onLink(Fl_Widget* widget, const char* uri)
    {
        auto* self = static_cast<GuidePane*>(widget->user_data());
        const std::string text = uri ? uri : "";
        const std::size_t colon = text.rfind("link:");
        if (colon != std::string::npos) {
            const std::size_t index = std::strtoul(text.c_str() + colon + 5, nullptr, 10);
            if (index < self->page_.targets.size()) {
                self->pendingTarget_ = self->page_.targets[index];
                Fl::add_timeout(0.0, followLater, self);
            }
        }
        return nullptr;
    }

    static void followLater(void* data)
    {
        auto* self = static_cast<GuidePane*>(data);
        if (self->navigator_.follow(self->pendingTarget_))
            self->show();
        else
            self->complain("Cannot follow the link to \"" + self->pendingTarget_ + "\".");
    }

    GuideNavigator navigator_;
    Fl_Window& window_;
    std::string name_;
    std::string title_;
    std::string pendingTarget_;
    GuidePage page_;
    Fl_Help_View* help_ = nullptr;
    Fl_Box* status_ = nullptr;
};

struct TextMenu {
    static void copy(Fl_Widget*, void* pane) { static_cast<TextPane*>(pane)->copy(); }
    static void selectAll(Fl_Widget*, void* pane) { static_cast<TextPane*>(pane)->selectAll(); }
};

void quit(Fl_Widget* widget, void*) { widget->window()->hide(); }

Size initialSize(const Document& document)
{
    if (document.kind != Document::Kind::Picture)
        return {760, 560};
    const Size picture = displaySize(document.picture);
    const Size screen = {Fl::w() * 9 / 10, Fl::h() * 9 / 10 - BarHeight};
    Size fitted = fitInto(picture, screen);
    if (fitted.width > picture.width && picture.width >= 200 && picture.height >= 150)
        fitted = picture;
    return {std::max(fitted.width, 240), std::max(fitted.height, 120) + BarHeight};
}

std::string windowTitle(const std::string& name, const Document& document)
{
    if (document.kind != Document::Kind::Picture)
        return "vorbix-view: " + name;
    const Picture& picture = document.picture;
    return "vorbix-view: " + name + " - " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           ", " + picture.depthText;
}

}  // namespace

int runViewWindow(const std::string& path, const Document& document)
{
    if (!openToolDisplay("vorbix-view"))
        return 1;

    const std::string name = baseName(path);
    const std::string title = windowTitle(name, document);
    const Size size = initialSize(document);
    Fl_Double_Window window(size.width, size.height, title.c_str());
    auto* menu = new Fl_Menu_Bar(0, 0, size.width, BarHeight);
    std::unique_ptr<TextPane> text;
    std::unique_ptr<GuidePane> guide;
    Fl_Widget* body = nullptr;
    const int bodyHeight = size.height - BarHeight;
    menu->add("&File/&Quit", FL_CTRL + 'q', quit);
    switch (document.kind) {
    case Document::Kind::Picture:
        body = new PictureBox(0, BarHeight, size.width, bodyHeight, document.picture);
        break;
    case Document::Kind::Guide:
        guide = std::make_unique<GuidePane>(0, BarHeight, size.width, bodyHeight, document.guide, window, name);
        body = guide->widget();
        break;
    default:
        text = std::make_unique<TextPane>(0, BarHeight, size.width, bodyHeight, document.text, window, title);
        menu->add("&Edit/&Copy", FL_CTRL + 'c', TextMenu::copy, text.get());
        menu->add("&Edit/Select &All", FL_CTRL + 'a', TextMenu::selectAll, text.get());
        body = text->widget();
        break;
    }
    window.resizable(body);
    window.end();
    window.show();
    return Fl::run() == 0 ? 0 : 1;
}

}  // namespace view
