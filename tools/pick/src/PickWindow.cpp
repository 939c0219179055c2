/*
 * Runs the picker's window, once or as a resident that hides and shows again. Reload takes the
 * history, reads the first rows and hands rows and filter to the list; an idle callback then makes
 * thumbnails, reads the remaining rows and steps the filter in short slices. Keys pass through the
 * field to the window first and act on the selected row through PickActions; keeping, clearing and
 * undoing end in another Reload. The list holds pointers to the rows and to the filter's result,
 * so whoever replaces the filter must call SetRows before the list is next drawn.
 */
#include "PickWindow.h"

#include "Filter.h"
#include "PickList.h"
#include "PickMessages.h"
#include "ToolDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <utility>

namespace pick {

namespace {

constexpr int WindowWidth = 680;
constexpr int Margin = 6;
constexpr int FieldHeight = 28;
constexpr int StatusHeight = 22;
constexpr int ListHeight = 460;
constexpr int ScrollbarWidth = 14;
// The rows read before the window shows: more than fit.
constexpr std::size_t FirstRows = 12;
// The idle work gives the event loop back after this long, so typing never waits.
constexpr auto IdleSlice = std::chrono::milliseconds(15);

// The largest picture clip read for a thumbnail; a larger one gets none.
constexpr std::size_t LargestThumbnailClip = std::size_t(64) << 20;

// Returns a Thumbnail without pixels when the clip cannot be read or decoded. The idle work passes
// that result to the list as well, and the error text is dropped.
Thumbnail MakeThumbnail(int unit)
{
    std::string error;
    Thumbnail thumbnail;
    const std::optional<clip::UnitClip> clip = clip::ReadUnit(unit, LargestThumbnailClip, error);
    if (!clip)
        return thumbnail;
    const std::optional<view::Picture> picture = ThumbnailOf(clip->bytes, PickList::ThumbnailWidth, error);
    if (!picture)
        return thumbnail;
    const view::Size size =
        view::FitInto(view::DisplaySize(*picture), {PickList::ThumbnailWidth, PickList::ThumbnailHeight});
    thumbnail.width = size.width;
    thumbnail.height = size.height;
    thumbnail.rgb = view::RenderForDisplay(*picture, size);
    return thumbnail;
}

class PickWindow;

// The status line: its text drawn as written, without symbols or shortcuts.
class StatusLine : public Fl_Box {
public:
    using Fl_Box::Fl_Box;
    void Show(const std::string& text)
    {
        text_ = text;
        redraw();
    }
    void draw() override
    {
        draw_box();
        fl_font(FL_HELVETICA, 12);
        fl_color(FL_FOREGROUND_COLOR);
        fl_push_clip(x(), y(), w(), h());
        // The last argument is the baseline: with a height of 22, a font height of 14 and a
        // descent of 3 it lies (22 + 14) / 2 - 3 = 15 pixels below the top.
        fl_draw(text_.c_str(), int(text_.size()), x() + 2, y() + (h() + fl_height()) / 2 - fl_descent());
        fl_pop_clip();
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

// The field the person types into; it also takes the keys that act on the list.
class FindField : public Fl_Input {
public:
    FindField(int x, int y, int w, int h, const char* label, PickWindow& window)
        : Fl_Input(x, y, w, h, label), window_(window)
    {
    }
    int handle(int event) override;

private:
    PickWindow& window_;
};

class PickWindow : public Fl_Double_Window {
public:
    PickWindow(int x, int y, int w, int h, PickActions& actions, PasteSetup& paste);
    ~PickWindow() override;

    bool HandleKey();
    // A resident picker: hiding lets go of the rows, showing reads them anew.
    void StayResident() { resident_ = true; }
    void ShowAgain();
    void hide() override;
    void GainedFocus() { hadFocus_ = true; }
    void LostFocus();
    void draw() override;

private:
    void Reload();
    bool ReadMoreRows(std::size_t count);
    bool Loading() const { return nextUnit_ < units_.size(); }
    void QueryChanged();
    void ShowStatus(const std::string& text) { status_.Show(text); }
    void Fail(const std::string& error) { ShowStatus(std::string(Message(MSG_PICK_FAILED)) + " " + error); }
    void UpdateEmptyText();
    void StartIdleWork();
    void IdleWork();
    static void Idle(void* window) { static_cast<PickWindow*>(window)->IdleWork(); }
    static void CloseLater(void* window) { static_cast<PickWindow*>(window)->CloseIfUnfocused(); }
    static void ExitAfterDraw(void*);
    void CloseIfUnfocused();

    void Choose(bool paste);
    void PasteAfterHiding(bool clipboardHeldIt);
    static void HideLater(void* window) { static_cast<PickWindow*>(window)->hide(); }
    void KeepSelected();
    void ClearSelected();
    void Undo();

    PickActions& actions_;
    PasteSetup& paste_;
    FindField field_;
    // Declared before list_, whose constructor takes a reference to it.
    Fl_Scrollbar scrollbar_;
    PickList list_;
    StatusLine status_;
    HistorySpan history_;
    std::vector<int> units_;  // the units to list; those from nextUnit_ on are not read yet
    std::size_t nextUnit_ = 0;
    // Declared before filter_, which is built over these rows and so is destroyed before them.
    std::vector<Row> rows_;
    std::unique_ptr<RowFilter> filter_;
    std::vector<int> thumbnailsWanted_;
    // The last cleared clip only; clearing another replaces it, so Undo reaches back one step.
    std::optional<ClearedClip> cleared_;
    // Enter came while no row was shown and rows were still searched: whether
    // it pastes, carried out once the first match is settled.
    std::optional<bool> chosenWhileSearching_;
    bool idle_ = false;
    // Set by the first drawing and never reset: a resident window shown again starts its idle work
    // straight from Reload.
    bool drawn_ = false;
    bool hadFocus_ = false;
    bool resident_ = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> dump_{nullptr, std::fclose};
};

// The window sees each key press first, and a key it takes never reaches the input. Focus events
// go to the input first, so its own state is up to date when the window hears of them.
int FindField::handle(int event)
{
    if (event == FL_KEYBOARD && window_.HandleKey())
        return 1;
    const int handled = Fl_Input::handle(event);
    if (event == FL_FOCUS)
        window_.GainedFocus();
    else if (event == FL_UNFOCUS)
        window_.LostFocus();
    return handled;
}

PickWindow::PickWindow(int x, int y, int w, int h, PickActions& actions, PasteSetup& paste)
    : Fl_Double_Window(x, y, w, h, Message(MSG_PICK_TITLE)), actions_(actions), paste_(paste),
      field_(Margin, Margin, w - 2 * Margin, FieldHeight, Message(MSG_PICK_FIND), *this),
      scrollbar_(w - Margin - ScrollbarWidth, Margin * 2 + FieldHeight, ScrollbarWidth, ListHeight),
      list_(Margin, Margin * 2 + FieldHeight, w - 2 * Margin - ScrollbarWidth, ListHeight, scrollbar_),
      status_(Margin, h - Margin - StatusHeight, w - 2 * Margin, StatusHeight)
{
    // Ends the group that the base constructor opened; widgets made later would otherwise become
    // children of this window.
    end();
    // fl_width measures in the current font, so the label's font is set first. The label is drawn
    // left of the field, which moves right to make room: a label 30 pixels wide gives labelWidth
    // 42, so the field starts at 48 and is 680 - 12 - 42 = 626 wide, ending one margin before the
    // edge.
    fl_font(field_.labelfont(), field_.labelsize());
    const int labelWidth = int(fl_width(field_.label())) + Margin * 2;
    field_.resize(Margin + labelWidth, Margin, w - 2 * Margin - labelWidth, FieldHeight);
    field_.when(FL_WHEN_CHANGED);
    field_.callback([](Fl_Widget*, void* window) { static_cast<PickWindow*>(window)->QueryChanged(); }, this);
    ShowStatus(Message(MSG_PICK_KEYS));
    if (const char* path = std::getenv("VORBIX_PICK_DUMP"); path && *path) {
        // When the file cannot be opened the pointer stays null, which leaves the list's dump off.
        dump_.reset(std::fopen(path, "w"));
        list_.dump = dump_.get();
    }
    list_.onThumbnailNeeded = [this](int unit) {
        // A unit already waiting is not queued again, however often its row is drawn before the
        // idle work gets to it.
        if (std::find(thumbnailsWanted_.begin(), thumbnailsWanted_.end(), unit) == thumbnailsWanted_.end())
            thumbnailsWanted_.push_back(unit);
        StartIdleWork();
    };
    list_.onChosen = [this] { Choose(true); };
    // Nothing is drawn yet, so the StartIdleWork at the end of this call does nothing; the first
    // draw starts the work.
    Reload();
}

PickWindow::~PickWindow()
{
    // FLTK keeps the bare window pointer with these callbacks and would call them on a destroyed
    // window.
    if (idle_)
        Fl::remove_idle(Idle, this);
    Fl::remove_timeout(CloseLater, this);
    Fl::remove_timeout(HideLater, this);
}

// The rows the window shows first are read before it is drawn, the others
// while it is idle.
void PickWindow::Reload()
{
    history_ = actions_.History();
    units_ = UnitsToList(history_);
    nextUnit_ = 0;
    // The filter goes before the rows it was built over are emptied.
    filter_.reset();
    rows_.clear();
    filter_ = std::make_unique<RowFilter>(rows_, SearchedText);
    // The query is set before any row is added, so a reload after keeping or clearing a clip still
    // filters by the typed text.
    filter_->SetQuery(field_.value());
    list_.SetWords(QueryWords(field_.value()));
    ReadMoreRows(FirstRows);
    // Thumbnails are stored by unit number, and after a reload a unit may hold a different clip.
    list_.ClearThumbnails();
    thumbnailsWanted_.clear();
    list_.SetRows(&rows_, &filter_->Shown());
    UpdateEmptyText();
    StartIdleWork();
}

// Counts units tried, not rows gained: if 3 of 12 units give no row, 9 are added. Returns whether
// there was at least one.
bool PickWindow::ReadMoreRows(std::size_t count)
{
    bool added = false;
    for (std::size_t read = 0; read < count && Loading(); ++read)
        if (std::optional<Row> row = ReadRow(units_[nextUnit_++], history_)) {
            filter_->Add(std::move(*row));
            added = true;
        }
    if (added)
        OrderAges(rows_);
    return added;
}

void PickWindow::UpdateEmptyText()
{
    // An empty list means there are no clips only once every unit has been read; until then it
    // counts as still searching.
    if (rows_.empty() && !Loading())
        list_.SetEmptyText(Message(MSG_PICK_NO_CLIPS));
    else
        list_.SetEmptyText(Message(filter_->Searching() || Loading() ? MSG_PICK_SEARCHING : MSG_PICK_NO_MATCH));
}

void PickWindow::QueryChanged()
{
    // A waiting Enter was meant for the old query and must not choose a match of the new one.
    chosenWhileSearching_.reset();
    filter_->SetQuery(field_.value());
    list_.SetWords(QueryWords(field_.value()));
    list_.SelectFirst();
    UpdateEmptyText();
    StartIdleWork();
}

// The first drawing comes before the other rows and any whole clip are read.
void PickWindow::draw()
{
    Fl_Double_Window::draw();
    if (drawn_)
        return;
    drawn_ = true;
    // For the benchmarks: the program ends once the first drawing is on the screen.
    if (const char* exit = std::getenv("VORBIX_FLTK_EXIT_AFTER_DRAW"); exit && *exit)
        Fl::add_timeout(0.0, ExitAfterDraw, this);
    StartIdleWork();
}

void PickWindow::ExitAfterDraw(void*)
{
    // Waits until the X server has carried out the drawing, so the measured time includes it.
    XSync(fl_display, False);
    std::exit(0);
}

void PickWindow::StartIdleWork()
{
    // The flag keeps the callback from being registered twice, and drawn_ holds the work back
    // until the window has appeared.
    if (!idle_ && drawn_) {
        idle_ = true;
        Fl::add_idle(Idle, this);
    }
}

// Thumbnails of the rows on show first, then the rows not read yet, then
// the texts the filter needs.
void PickWindow::IdleWork()
{
    // The deadline is checked between steps; a step once begun, such as decoding a picture, runs
    // to its end.
    const auto end = std::chrono::steady_clock::now() + IdleSlice;
    const bool wasSearching = filter_->Searching() || Loading();
    bool changed = false;
    while (std::chrono::steady_clock::now() < end) {
        if (!thumbnailsWanted_.empty()) {
            const int unit = thumbnailsWanted_.front();
            thumbnailsWanted_.erase(thumbnailsWanted_.begin());
            list_.SetThumbnail(unit, MakeThumbnail(unit));
        } else if (Loading()) {
            // The call stands left of the || because a true changed would otherwise skip it and no
            // row would be read. The same holds for the filter's step below.
            changed = ReadMoreRows(1) || changed;
        } else if (filter_->MoreWork()) {
            changed = filter_->Step() || changed;
        } else {
            // A registered idle callback is called over and over, so it is removed when nothing is
            // left; StartIdleWork adds it again.
            Fl::remove_idle(Idle, this);
            idle_ = false;
            break;
        }
    }
    UpdateEmptyText();
    // The end of a search counts as a change even when no row came or went, since the empty list's
    // text changes with it.
    if (changed || wasSearching != (filter_->Searching() || Loading()))
        list_.ShownChanged();
    // The waiting Enter is carried out once all rows are read and the filter is sure of its first
    // match. If the search ends without one, the Enter is forgotten.
    if (chosenWhileSearching_ && !Loading()) {
        if (filter_->SettledFirst()) {
            list_.SelectFirst();
            // The wish is emptied before Choose runs, as Choose may set it again. This comes last
            // in the slice because Choose can hide a resident window, which replaces the filter
            // and rows.
            Choose(*std::exchange(chosenWhileSearching_, std::nullopt));
        } else if (!filter_->Searching()) {
            chosenWhileSearching_.reset();
        }
    }
}

// Returns false for keys the field should handle itself. Ctrl+Z is taken even when there is
// nothing to undo, so the field's own undo never sees it.
bool PickWindow::HandleKey()
{
    const int key = Fl::event_key();
    const bool control = Fl::event_state(FL_CTRL);
    if (key == FL_Escape)
        hide();
    else if (key == FL_Enter || key == FL_KP_Enter)
        Choose(!Fl::event_state(FL_SHIFT));
    else if (key == FL_Up || key == FL_Down)
        list_.MoveSelection(key == FL_Up ? -1 : 1);
    else if (key == FL_Page_Up || key == FL_Page_Down)
        list_.MoveSelection((key == FL_Page_Up ? -1 : 1) * std::max(1, list_.VisibleRows() - 1));
    else if (key == FL_Delete && !Fl::event_state(FL_SHIFT | FL_CTRL | FL_ALT))
        ClearSelected();
    else if (control && key == 'k')
        KeepSelected();
    else if (control && key == 'z')
        Undo();
    else
        return false;
    return true;
}

// Enter makes the clip the clipboard and pastes it into the window that
// had the focus; Shift+Enter, or the PASTE setting off, only the former.
void PickWindow::Choose(bool paste)
{
    const long row = list_.SelectedRow();
    // With no row selected, Enter is remembered only while matches may still turn up; otherwise it
    // does nothing.
    if (row < 0) {
        if (filter_->Searching() || Loading())
            chosenWhileSearching_ = paste;
        return;
    }
    const int unit = rows_[std::size_t(row)].unit;
    // Judged by the history as last loaded: the chosen unit is the newest one and so already the
    // clipboard.
    const bool clipboardHeldIt = unit == history_.first && history_.length > 0;
    paste = paste && paste_.enabled;
    // Told before Select, so that it is already waiting when the clipboard changes.
    if (paste && paste_.pasteBack)
        paste_.pasteBack->ExpectClipboard();
    std::string error;
    if (!actions_.Select(unit, error))
        return Fail(error);
    if (paste && !paste_.pasteBack) {
        // The desktop lets no program send keys: the person pastes.
        ShowStatus(Message(MSG_PICK_COPIED));
        Fl::add_timeout(1.5, HideLater, this);
        return;
    }
    // The window must be gone before pasting, so that the focus can return to the window the keys
    // are meant for.
    hide();
    if (paste)
        PasteAfterHiding(clipboardHeldIt);
}

void PickWindow::PasteAfterHiding(bool clipboardHeldIt)
{
    // Makes sure the X server has processed the hiding before any key is sent.
    XSync(fl_display, False);
    std::string error;
    // The status line is no longer visible, so a failure goes to stderr. The clip is on the
    // clipboard all the same.
    if (!paste_.pasteBack->Paste(clipboardHeldIt, paste_.keys, error))
        std::fprintf(stderr, "vorbix-pick: %s %s\n", Message(MSG_PICK_NOT_PASTED), error.c_str());
}

void PickWindow::KeepSelected()
{
    const long row = list_.SelectedRow();
    if (row < 0)
        return;
    const Row& chosen = rows_[std::size_t(row)];
    // A clip outside the history is already kept: its unit is named and no second copy is made.
    if (!chosen.inHistory) {
        ShowStatus(std::string(Message(MSG_PICK_KEPT_IN)) + " " + std::to_string(chosen.unit));
        return;
    }
    std::string error;
    const std::optional<int> kept = actions_.Keep(chosen.unit, error);
    if (!kept)
        return Fail(error);
    // Reload empties rows_, so chosen must not be used from here on.
    Reload();
    ShowStatus(std::string(Message(MSG_PICK_KEPT_IN)) + " " + std::to_string(*kept));
}

void PickWindow::ClearSelected()
{
    const long row = list_.SelectedRow();
    if (row < 0)
        return;
    std::string error;
    std::optional<ClearedClip> cleared = actions_.Clear(rows_[std::size_t(row)].unit, error);
    if (!cleared)
        return Fail(error);
    // Replaced only after success: a failed clearing leaves the earlier clip available to Undo.
    cleared_ = std::move(cleared);
    Reload();
    ShowStatus(Message(MSG_PICK_CLEARED));
}

void PickWindow::Undo()
{
    if (!cleared_)
        return;
    std::string error;
    const std::optional<int> unit = actions_.Restore(*cleared_, error);
    // On failure cleared_ stays, so Ctrl+Z can be tried again.
    if (!unit)
        return Fail(error);
    // Compared before cleared_ is emptied. A clip cleared from unit 7 but restored to unit 12 is
    // reported with its new unit.
    const bool inPlace = *unit == cleared_->unit;
    cleared_.reset();
    Reload();
    ShowStatus(inPlace ? std::string(Message(MSG_PICK_RESTORED))
                       : std::string(Message(MSG_PICK_KEPT_IN)) + " " + std::to_string(*unit));
}

// For a one-time picker this only closes the window. A resident one also drops rows, thumbnails
// and the clip held for Undo, and ends with an empty but valid filter, since other methods use
// filter_ without a null check.
void PickWindow::hide()
{
    Fl_Double_Window::hide();
    chosenWhileSearching_.reset();
    if (!resident_)
        return;
    if (idle_)
        Fl::remove_idle(Idle, this);
    idle_ = false;
    Fl::remove_timeout(CloseLater, this);
    cleared_.reset();
    filter_.reset();
    rows_.clear();
    // clear alone keeps the vector's memory; this asks for it to be released, and malloc_trim
    // below hands free heap back to the system.
    rows_.shrink_to_fit();
    filter_ = std::make_unique<RowFilter>(rows_, SearchedText);
    list_.SetRows(&rows_, &filter_->Shown());
    list_.ClearThumbnails();
    thumbnailsWanted_.clear();
    units_.clear();
    nextUnit_ = 0;
    malloc_trim(0);
}

void PlaceAtPointer(Fl_Window& window);

// The history as it is now, at the pointer, with an empty field.
void PickWindow::ShowAgain()
{
    if (shown())
        return show();
    // Runs before Remember because it receives the whole setup and may change pasteBack too.
    if (paste_.reload)
        paste_.reload(paste_);
    // Must happen before show, while the window to paste into still has the focus.
    if (paste_.pasteBack)
        paste_.pasteBack->Remember();
    hadFocus_ = false;
    // Setting the value from code does not run the field's callback; the Reload below picks up the
    // empty query.
    field_.value("");
    ShowStatus(Message(MSG_PICK_KEYS));
    Reload();
    // SetRows keeps the selection's old place, so a new showing has to be sent to the top.
    list_.SelectFirst();
    PlaceAtPointer(*this);
    show();
    Fl::focus(&field_);
}

// Focus moves between windows in steps; the window closes only when, once
// the events of the change are handled, none of it has the focus.
void PickWindow::LostFocus()
{
    if (hadFocus_)
        Fl::add_timeout(0.2, CloseLater, this);
}

void PickWindow::CloseIfUnfocused()
{
    // Fl::focus is null when no widget of this program has the focus; if it has come back within
    // the delay, the window stays.
    if (!Fl::focus() && shown())
        hide();
}

// Opens the window with the pointer over its list, inside the screen's work area.
void PlaceAtPointer(Fl_Window& window)
{
    int pointerX = 0, pointerY = 0;
    Fl::get_mouse(pointerX, pointerY);
    int areaX = 0, areaY = 0, areaW = 0, areaH = 0;
    Fl::screen_work_area(areaX, areaY, areaW, areaH, pointerX, pointerY);
    // The pointer ends up a third of the way across and level with the middle of the field: at
    // (1000, 500) the window opens at (774, 480). On a 1920 by 1080 area a pointer at height 900
    // gives 880, held to 1080 - 534 = 546. The inner max keeps the upper bound from falling below
    // the lower one, which std::clamp requires; an oversized window starts at the area's edge.
    const int x = std::clamp(pointerX - window.w() / 3, areaX, std::max(areaX, areaX + areaW - window.w()));
    const int y = std::clamp(pointerY - Margin - FieldHeight / 2, areaY, std::max(areaY, areaY + areaH - window.h()));
    window.position(x, y);
}

}  // namespace

namespace {

struct ResidentLoop {
    PickWindow& window;
    ResidentListener& listener;
    bool quit = false;
};

void TakeRequest(int, void* data)
{
    auto& loop = *static_cast<ResidentLoop*>(data);
    const std::optional<Request> request = loop.listener.Take();
    // An empty result equals none of the requests and is ignored.
    if (request == Request::Show)
        loop.window.ShowAgain();
    else if (request == Request::Hide)
        loop.window.hide();
    else if (request == Request::Quit)
        loop.quit = true;
}

}  // namespace

int RunPickWindow(PickActions& actions, PasteSetup& paste, ResidentListener* resident)
{
    if (!view::OpenToolDisplay("vorbix-pick"))
        return 1;
    // Done before the window exists, so the window remembered is the one the person was working
    // in.
    if (paste.pasteBack)
        paste.pasteBack->Remember();
    // Four margins: above the field, above and below the list, and under the status line, which
    // makes 24 + 28 + 460 + 22 = 534.
    const int height = Margin * 4 + FieldHeight + ListHeight + StatusHeight;
    PickWindow window(0, 0, WindowWidth, height, actions, paste);
    PlaceAtPointer(window);
    window.show();
    if (!resident) {
        Fl::run();
        return 0;
    }
    window.StayResident();
    ResidentLoop loop{window, *resident};
    Fl::add_fd(resident->Descriptor(), FL_READ, TakeRequest, &loop);
    // Fl::run would return as soon as the window is hidden; waiting for events in a loop keeps a
    // resident running until it is told to quit.
    while (!loop.quit)
        Fl::wait(1e20);
    // The callback holds a pointer to the local loop, so it is removed before this function
    // returns.
    Fl::remove_fd(resident->Descriptor());
    window.hide();
    return 0;
}

}  // namespace pick
