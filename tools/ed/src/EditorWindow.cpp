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

constexpr int BarHeight = 28;

class Editor {
public:
    explicit Editor(const std::string& path) : window_(760, 560), path_(path)
    {
        auto* menu = new Fl_Menu_Bar(0, 0, 760, BarHeight);
        menu->add("&File/&New", FL_CTRL + 'n', onNew, this);
        menu->add("&File/&Open...", FL_CTRL + 'o', onOpen, this);
        menu->add("&File/&Save", FL_CTRL + 's', onSave, this);
        menu->add("&File/Save &As...", FL_CTRL + FL_SHIFT + 's', onSaveAs, this, FL_MENU_DIVIDER);
        menu->add("&File/&Quit", FL_CTRL + 'q', onQuit, this);
        menu->add("&Edit/Cu&t", FL_CTRL + 'x', onCut, this);
        menu->add("&Edit/&Copy", FL_CTRL + 'c', onCopy, this);
        menu->add("&Edit/&Paste", FL_CTRL + 'v', onPaste, this);
        menu->add("&Edit/Select &All", FL_CTRL + 'a', onSelectAll, this, FL_MENU_DIVIDER);
        menu->add("&Edit/Copy to Clip &0", FL_CTRL + FL_SHIFT + 'c', onCopyToClip, this);
        menu->add("&Edit/Paste from Clip 0", FL_CTRL + FL_SHIFT + 'v', onPasteFromClip, this);
        editor_ = new Fl_Text_Editor(0, BarHeight, 760, 560 - BarHeight);
        editor_->buffer(&buffer_);
        editor_->textfont(FL_COURIER);
        editor_->textsize(14);
        buffer_.add_modify_callback(onModified, this);
        window_.resizable(editor_);
        window_.callback(onQuit, this);
        window_.end();
    }

    ~Editor() { editor_->buffer(nullptr); }

    bool open(const std::string& path)
    {
        std::string error;
        const auto file = loadTextFile(path, error);
        if (!file) {
            fl_alert("%s", error.c_str());
            return false;
        }
        path_ = path;
        latin1_ = file->latin1;
        buffer_.text(file->text.c_str());
        setModified(false);
        return true;
    }

    int run()
    {
        // A file that does not exist yet is made on the first save.
        if (!path_.empty() && ::access(path_.c_str(), F_OK) == 0 && !open(path_))
            return 1;
        setModified(false);
        window_.show();
        editor_->take_focus();
        return Fl::run() == 0 ? 0 : 1;
    }

private:
    bool save(const std::string& path)
    {
        char* text = buffer_.text();
        const TextFile file{text, latin1_};
        std::free(text);
        std::string error;
        if (!saveTextFile(path, file, error)) {
            fl_alert("%s", error.c_str());
            return false;
        }
        path_ = path;
        setModified(false);
        return true;
    }

    bool saveAs()
    {
        const char* chosen = fl_file_chooser("Save As", "*", path_.c_str());
        return chosen && save(chosen);
    }

    // True when the text may be dropped: saved, unchanged, or the person said so.
    bool mayDiscard()
    {
        if (!modified_)
            return true;
        const int answer = fl_choice("The text has changed. Save it first?", "Cancel", "Save", "Discard");
        if (answer == 1)
            return path_.empty() ? saveAs() : save(path_);
        return answer == 2;
    }

    void setModified(bool modified)
    {
        modified_ = modified;
        const std::string name = path_.empty() ? "(unnamed)" : path_;
        title_ = "vorbix-ed: " + name + (modified ? " *" : "");
        window_.label(title_.c_str());
    }

    class BusyPointer {
    public:
        explicit BusyPointer(Fl_Window& window) : window_(window)
        {
            window_.cursor(FL_CURSOR_WAIT);
            Fl::flush();
        }
        ~BusyPointer() { window_.cursor(FL_CURSOR_DEFAULT); }
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;

    private:
        Fl_Window& window_;
    };

    static Editor* of(void* data) { return static_cast<Editor*>(data); }
    static void onModified(int, int inserted, int deleted, int, const char*, void* data)
    {
        if ((inserted || deleted) && !of(data)->modified_)
            of(data)->setModified(true);
    }
    static void onNew(Fl_Widget*, void* data)
    {
        Editor* self = of(data);
        if (!self->mayDiscard())
            return;
        self->path_.clear();
        self->latin1_ = false;
        self->buffer_.text("");
        self->setModified(false);
    }
    static void onOpen(Fl_Widget*, void* data)
    {
        Editor* self = of(data);
        if (!self->mayDiscard())
            return;
        if (const char* chosen = fl_file_chooser("Open", "*", self->path_.c_str()))
            self->open(chosen);
    }
    static void onSave(Fl_Widget*, void* data)
    {
        Editor* self = of(data);
        self->path_.empty() ? self->saveAs() : self->save(self->path_);
    }
    static void onSaveAs(Fl_Widget*, void* data) { of(data)->saveAs(); }
    static void onQuit(Fl_Widget*, void* data)
    {
        if (of(data)->mayDiscard())
            of(data)->window_.hide();
    }
    static void onCut(Fl_Widget*, void* data) { Fl_Text_Editor::kf_cut(0, of(data)->editor_); }
    static void onCopy(Fl_Widget*, void* data) { Fl_Text_Editor::kf_copy(0, of(data)->editor_); }
    static void onPaste(Fl_Widget*, void* data) { Fl_Text_Editor::kf_paste(0, of(data)->editor_); }
    // Copies the selection, or the whole text when nothing is selected.
    static void onCopyToClip(Fl_Widget*, void* data)
    {
        Fl_Text_Buffer& buffer = of(data)->buffer_;
        char* text = buffer.selected() ? buffer.selection_text() : buffer.text();
        std::string error;
        const bool copied = copyToClip(EditorClipUnit, text, error);
        std::free(text);
        if (!copied)
            fl_alert("%s", error.c_str());
    }
    // A large text takes a moment to read and to lay out: the pointer
    // shows that the editor is busy meanwhile.
    static void onPasteFromClip(Fl_Widget*, void* data)
    {
        BusyPointer busy(of(data)->window_);
        std::string error;
        const auto text = pasteFromClip(EditorClipUnit, error);
        if (!text) {
            fl_alert("%s", error.c_str());
            return;
        }
        Fl_Text_Editor* editor = of(data)->editor_;
        Fl_Text_Buffer& buffer = of(data)->buffer_;
        if (buffer.selected())
            buffer.remove_selection();
        buffer.insert(editor->insert_position(), text->c_str());
        editor->insert_position(editor->insert_position() + int(text->size()));
    }
    static void onSelectAll(Fl_Widget*, void* data) { Fl_Text_Editor::kf_select_all(0, of(data)->editor_); }

    Fl_Double_Window window_;
    Fl_Text_Buffer buffer_;
    Fl_Text_Editor* editor_ = nullptr;
    std::string path_;
    std::string title_;
    bool latin1_ = false;
    bool modified_ = false;
};

}  // namespace

int runEditorWindow(const std::string& path)
{
    if (!view::openToolDisplay("vorbix-ed"))
        return 1;
    Editor editor(path);
    return editor.run();
}

}  // namespace ed
