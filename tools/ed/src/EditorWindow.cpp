// An Fl_Text_Editor with a File and an Edit menu. Cut, copy and paste go
// through the desktop's clipboard (FLTK's clipboard 1).
#include "EditorWindow.h"

#include "ClipTransfer.h"
#include "TextFile.h"
#include "ToolDisplay.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace ed {

namespace {

// The menu bar takes the top 28 pixels and the text the rest of the window: 560 - 28 = 532.
constexpr int BarHeight = 28;

// Ties the text buffer, its file name and its changed mark together. Menu items reach it through
// static callbacks that get the object as their data pointer. What would drop the text (New, Open,
// Quit) asks MayDiscard first.
class Editor {
public:
    // Constructing window_ makes it FLTK's current group, so the menu bar and the editor created
    // here become its children and are deleted with it. window_.end() closes the group again.
    explicit Editor(const std::string& path) : window_(760, 560), path_(path)
    {
        auto* menu = new Fl_Menu_Bar(0, 0, 760, BarHeight);
        menu->add("&File/&New", FL_CTRL + 'n', OnNew, this);
        menu->add("&File/&Open...", FL_CTRL + 'o', OnOpen, this);
        menu->add("&File/&Save", FL_CTRL + 's', OnSave, this);
        menu->add("&File/Save &As...", FL_CTRL + FL_SHIFT + 's', OnSaveAs, this, FL_MENU_DIVIDER);
        menu->add("&File/&Quit", FL_CTRL + 'q', OnQuit, this);
        menu->add("&Edit/Cu&t", FL_CTRL + 'x', OnCut, this);
        menu->add("&Edit/&Copy", FL_CTRL + 'c', OnCopy, this);
        menu->add("&Edit/&Paste", FL_CTRL + 'v', OnPaste, this);
        menu->add("&Edit/Select &All", FL_CTRL + 'a', OnSelectAll, this, FL_MENU_DIVIDER);
        menu->add("&Edit/Copy to Clip &0", FL_CTRL + FL_SHIFT + 'c', OnCopyToClip, this);
        menu->add("&Edit/Paste from Clip 0", FL_CTRL + FL_SHIFT + 'v', OnPasteFromClip, this);
        editor_ = new Fl_Text_Editor(0, BarHeight, 760, 560 - BarHeight);
        editor_->buffer(&buffer_);
        editor_->textfont(FL_COURIER);
        editor_->textsize(14);
        buffer_.add_modify_callback(OnModified, this);
        // Extra space goes to the text when the window is resized; the menu bar keeps its height.
        window_.resizable(editor_);
        // Closing the window from its title bar thus asks the same question as the Quit item.
        window_.callback(OnQuit, this);
        window_.end();
    }

    // buffer_ is declared after window_ and so destroyed before it, while the editor widget lives
    // until window_ goes. Detaching the buffer here keeps the widget's destructor from touching a
    // dead one.
    ~Editor() { editor_->buffer(nullptr); }

    // Changes the path, encoding and text only after the file has loaded, so a failed load leaves
    // the current text in place.
    bool Open(const std::string& path)
    {
        std::string error;
        const auto file = LoadTextFile(path, error);
        if (!file) {
            fl_alert("%s", error.c_str());
            return false;
        }
        path_ = path;
        latin1_ = file->latin1;
        buffer_.text(file->text.c_str());
        // Must follow buffer_.text(), whose modify callback marks the text as changed. It also
        // puts the new path_ into the title.
        SetModified(false);
        return true;
    }

    // Returns 1 when an existing file cannot be loaded, before any window is shown. Otherwise it
    // runs until the window is hidden.
    int Run()
    {
        // A file that does not exist yet is made on the first save.
        if (!path_.empty() && ::access(path_.c_str(), F_OK) == 0 && !Open(path_))
            return 1;
        SetModified(false);
        window_.show();
        editor_->take_focus();
        return Fl::run() == 0 ? 0 : 1;
    }

private:
    bool Save(const std::string& path)
    {
        // buffer_.text() returns a malloc'ed copy that the caller must free; TextFile holds its
        // own copy by then.
        char* text = buffer_.text();
        const TextFile file{text, latin1_};
        std::free(text);
        std::string error;
        if (!SaveTextFile(path, file, error)) {
            fl_alert("%s", error.c_str());
            return false;
        }
        // Only a successful save adopts the new name and clears the changed mark, so after a
        // failed Save As the editor still belongs to the old file.
        path_ = path;
        SetModified(false);
        return true;
    }

    bool SaveAs()
    {
        // The chooser returns null when it is cancelled, which counts as not saved.
        const char* chosen = fl_file_chooser("Save As", "*", path_.c_str());
        return chosen && Save(chosen);
    }

    // True when the text may be dropped: saved, unchanged, or the person said so.
    bool MayDiscard()
    {
        if (!modified_)
            return true;
        // fl_choice numbers its buttons from 0 in the order given: 0 Cancel, 1 Save, 2 Discard.
        // After Save the answer is the result of saving, so a failed or cancelled save keeps the
        // text.
        const int answer = fl_choice("The text has changed. Save it first?", "Cancel", "Save", "Discard");
        if (answer == 1)
            return path_.empty() ? SaveAs() : Save(path_);
        return answer == 2;
    }

    // Sets the flag and rebuilds the title together, for example "vorbix-ed: notes.txt *" for a
    // changed text. Call it after path_ changes, or the title shows the old name.
    void SetModified(bool modified)
    {
        modified_ = modified;
        const std::string name = path_.empty() ? "(unnamed)" : path_;
        title_ = "vorbix-ed: " + name + (modified ? " *" : "");
        // label() keeps the pointer without copying the characters, so the string has to live in a
        // member.
        window_.label(title_.c_str());
    }

    // Shows the wait pointer for the length of a scope, so that an early return restores the
    // normal one too. It can't be copied, since a copy's destructor would end the busy state
    // early.
    class BusyPointer {
    public:
        explicit BusyPointer(Fl_Window& window) : window_(window)
        {
            window_.cursor(FL_CURSOR_WAIT);
            // The work that follows blocks the event loop, so the pointer change has to be sent to
            // the display now.
            Fl::flush();
        }
        ~BusyPointer() { window_.cursor(FL_CURSOR_DEFAULT); }
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;

    private:
        Fl_Window& window_;
    };

    static Editor* Of(void* data) { return static_cast<Editor*>(data); }
    static void OnModified(int, int inserted, int deleted, int, const char*, void* data)
    {
        // FLTK also calls this when only the selection changes, with both counts 0; that is no
        // edit. The check of modified_ spares rebuilding the title on each keystroke.
        if ((inserted || deleted) && !Of(data)->modified_)
            Of(data)->SetModified(true);
    }
    static void OnNew(Fl_Widget*, void* data)
    {
        Editor* self = Of(data);
        if (!self->MayDiscard())
            return;
        self->path_.clear();
        // A new text has no old encoding to preserve and is saved as UTF-8.
        self->latin1_ = false;
        self->buffer_.text("");
        // Last, because clearing the buffer can itself mark the text as changed.
        self->SetModified(false);
    }
    static void OnOpen(Fl_Widget*, void* data)
    {
        Editor* self = Of(data);
        if (!self->MayDiscard())
            return;
        if (const char* chosen = fl_file_chooser("Open", "*", self->path_.c_str()))
            self->Open(chosen);
    }
    static void OnSave(Fl_Widget*, void* data)
    {
        Editor* self = Of(data);
        self->path_.empty() ? self->SaveAs() : self->Save(self->path_);
    }
    static void OnSaveAs(Fl_Widget*, void* data) { Of(data)->SaveAs(); }
    static void OnQuit(Fl_Widget*, void* data)
    {
        // Fl::run() returns once no window is shown, so hiding the only one ends Run.
        if (Of(data)->MayDiscard())
            Of(data)->window_.hide();
    }
    static void OnCut(Fl_Widget*, void* data) { Fl_Text_Editor::kf_cut(0, Of(data)->editor_); }
    static void OnCopy(Fl_Widget*, void* data) { Fl_Text_Editor::kf_copy(0, Of(data)->editor_); }
    static void OnPaste(Fl_Widget*, void* data) { Fl_Text_Editor::kf_paste(0, Of(data)->editor_); }
    // Copies the selection, or the whole text when nothing is selected.
    static void OnCopyToClip(Fl_Widget*, void* data)
    {
        Fl_Text_Buffer& buffer = Of(data)->buffer_;
        // Both calls return malloc'ed memory, freed below before an alert can wait for the person.
        char* text = buffer.selected() ? buffer.selection_text() : buffer.text();
        std::string error;
        const bool copied = CopyToClip(EditorClipUnit, text, error);
        std::free(text);
        if (!copied)
            fl_alert("%s", error.c_str());
    }
    // A large text takes a moment to read and to lay out: the pointer
    // shows that the editor is busy meanwhile.
    static void OnPasteFromClip(Fl_Widget*, void* data)
    {
        BusyPointer busy(Of(data)->window_);
        std::string error;
        // Read before the buffer is touched, so a failed paste leaves the selection and the text
        // alone.
        const auto text = PasteFromClip(EditorClipUnit, error);
        if (!text) {
            fl_alert("%s", error.c_str());
            return;
        }
        Fl_Text_Editor* editor = Of(data)->editor_;
        Fl_Text_Buffer& buffer = Of(data)->buffer_;
        if (buffer.selected())
            buffer.remove_selection();
        // The position is asked for after the selection is gone, because removing text in front of
        // the cursor moves it.
        buffer.insert(editor->insert_position(), text->c_str());
        // Inserting at the cursor leaves it in front of the new text. FLTK counts positions in
        // bytes, so a pasted "é" moves it by 2.
        editor->insert_position(editor->insert_position() + int(text->size()));
    }
    static void OnSelectAll(Fl_Widget*, void* data) { Fl_Text_Editor::kf_select_all(0, Of(data)->editor_); }

    Fl_Double_Window window_;
    Fl_Text_Buffer buffer_;
    Fl_Text_Editor* editor_ = nullptr;
    std::string path_;
    std::string title_;
    // Set by Open and cleared by New; Save passes it on so that the file keeps its encoding.
    bool latin1_ = false;
    bool modified_ = false;
};

}  // namespace

// The display is opened before the Editor creates its widgets; without one the exit code is 1.
int RunEditorWindow(const std::string& path)
{
    if (!view::OpenToolDisplay("vorbix-ed"))
        return 1;
    Editor editor(path);
    return editor.Run();
}

}  // namespace ed
