// The X11 selection backend against real programs on an X server: xclip
// reads what it serves and offers what it fetches, small and by INCR; the
// test owner stands for a program that never answers. Skipped (77) without
// a display or xclip.
#include "../helper/SelectionAnswer.h"
#include "MemoryFile.h"
#include "X11Selection.h"
#include "X11Selections.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <list>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace bridge;
using namespace bridgetest;
using namespace std::chrono_literals;

struct Recorder : SelectionListener {
    std::vector<std::pair<Selection, bool>> owners;
    int quits = 0;
    void OwnerChanged(Selection selection, bool hasOwner) override { owners.emplace_back(selection, hasOwner); }
    void SaveRequested(std::function<void(bool)> done) override { done(false); }
    void QuitRequested() override { ++quits; }
};

std::string Text(std::size_t size)
{
    std::string text;
    text.reserve(size);
    for (std::size_t index = 0; text.size() < size; ++index)
        text += "line " + std::to_string(index) + " of the clipboard ✓\n";
    text.resize(size);
    return text;
}

std::span<const std::uint8_t> AsSpan(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Payload Holding(const std::string& text)
{
    std::string error;
    return MemoryFile::Holding(AsSpan(text), error);
}

std::string AsText(const Payload& data) { return std::string(data->Data().begin(), data->Data().end()); }

// The bytes held in this process's memory files, the backend's fetches among them.
std::uint64_t MemoryFileBytes()
{
    std::uint64_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        struct stat status {};
        if (std::filesystem::read_symlink(entry.path(), error).string().starts_with("/memfd:vorbix-bridge") &&
            stat(entry.path().c_str(), &status) == 0)
            total += std::uint64_t(status.st_size);
    }
    return total;
}

// A desktop program on a connection of its own that the test drives: each
// TakeClipboard makes a new window of it the owner of CLIPBOARD. It offers
// its targets and answers UTF8_STRING with its text by INCR, one chunk per
// deletion of the property; past `release` bytes of an answer it sends one
// byte every half second, which keeps the transfer alive without end.
class ScriptedOwner {
public:
    ScriptedOwner() : connection(xcb_connect(nullptr, nullptr))
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~ScriptedOwner() { xcb_disconnect(connection); }
    ScriptedOwner(const ScriptedOwner&) = delete;
    ScriptedOwner& operator=(const ScriptedOwner&) = delete;

    xcb_atom_t Atom(const std::string& name)
    {
        XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.c_str()), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    void TakeClipboard()
    {
        const xcb_window_t owner = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(connection, owner, Atom("CLIPBOARD"), XCB_CURRENT_TIME);
        xcb_flush(connection);
    }

    // Answers what arrived, and sends the chunks that are due.
    void Serve()
    {
        while (XcbEvent event{xcb_poll_for_event(connection)}) {
            const auto& deleted = reinterpret_cast<const xcb_property_notify_event_t&>(*event);
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                Answer(reinterpret_cast<const xcb_selection_request_event_t&>(*event));
            else if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && deleted.state == XCB_PROPERTY_DELETE)
                for (Incremental& answer : answers)
                    answer.due = answer.due || (answer.requestor == deleted.window && answer.property == deleted.atom);
        }
        for (auto answer = answers.begin(); answer != answers.end();)
            answer = answer->due && SendChunk(*answer) ? answers.erase(answer) : std::next(answer);
        xcb_flush(connection);
    }

    // The newest answer reached its release, and the other side took all of it.
    bool Stalled() const { return !answers.empty() && answers.back().sent >= release && answers.back().due; }

    std::vector<xcb_atom_t> targets;
    std::string text;
    std::size_t release = SIZE_MAX;

private:
    struct Incremental {
        xcb_window_t requestor;
        xcb_atom_t property;
        std::size_t sent = 0;
        bool due = false;  // the other side deleted the property: the next chunk may go
        Clock::time_point last = Clock::now();
    };

    void Answer(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property;
        if (request.target == Atom("TARGETS")) {
            std::vector<xcb_atom_t> list = targets;
            list.insert(list.begin(), Atom("TARGETS"));
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                std::uint32_t(list.size()), list.data());
        } else if (request.target == Atom("UTF8_STRING")) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &mask);
            const auto size = std::uint32_t(text.size());
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, Atom("INCR"), 32, 1,
                                &size);
            answers.push_back({request.requestor, property});
        } else {
            property = XCB_NONE;
        }
        SendSelectionNotify(connection, request, property);
    }

    // Sends the next chunk when it is time: true once the empty last one went.
    bool SendChunk(Incremental& answer)
    {
        const bool held = answer.sent >= release;
        if (held && Clock::now() - answer.last < 500ms)
            return false;
        const std::size_t piece =
            std::min(text.size() - answer.sent, held ? 1 : std::min<std::size_t>(64 * 1024, release - answer.sent));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, answer.requestor, answer.property, Atom("UTF8_STRING"),
                            8, std::uint32_t(piece), text.data() + answer.sent);
        answer.sent += piece;
        answer.due = false;
        answer.last = Clock::now();
        return piece == 0;
    }

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    std::list<Incremental> answers;
};

class X11Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !HasProgram("xclip")) {
            std::fprintf(stderr, "skipped: needs DISPLAY and xclip\n");
            std::exit(77);
        }
        X11Opened opened = OpenX11Selections(recorder, {});
        ASSERT_EQ(opened.status, X11Start::Started) << opened.message;
        backend = std::move(opened.backend);
    }

    // Runs the backend's loop until done holds or the time is up.
    template <typename Condition>
    bool Pump(Condition done, std::chrono::milliseconds patience = 20s)
    {
        const auto deadline = Clock::now() + patience;
        while (backend->Dispatch() && !done()) {
            if (Clock::now() > deadline)
                return false;
            backend->ExpireTransfers(Clock::now());
            pollfd input{backend->EventDescriptor(), POLLIN, 0};
            poll(&input, 1, 20);
        }
        return done();
    }

    // Runs the program beside the loop and returns what it printed.
    Finished RunBeside(const std::vector<std::string>& arguments)
    {
        auto result = std::async(std::launch::async, [&] { return RunProgram(arguments); });
        Pump([&] { return result.wait_for(0s) == std::future_status::ready; });
        return result.get();
    }

    std::optional<FetchResult> FetchNow(const std::string& target, std::uint64_t maxBytes)
    {
        std::optional<FetchResult> result;
        backend->Fetch(Selection::Clipboard, target, maxBytes, [&](FetchResult got) { result = std::move(got); });
        Pump([&] { return result.has_value(); });
        return result;
    }

    // The last change reported gave CLIPBOARD an owner.
    bool HasOwner() const
    {
        return !recorder.owners.empty() && recorder.owners.back() == std::make_pair(Selection::Clipboard, true);
    }

    Recorder recorder;
    std::unique_ptr<SelectionBackend> backend;
};

TEST_F(X11Selection, ServesTargetsWholeAndByIncr)
{
    // The backend keeps the last producer after the loop: what it uses lives as long.
    std::string text;
    int asked = 0;
    for (std::size_t size : {std::size_t{0}, std::size_t{11}, std::size_t{256 * 1024}, std::size_t{3 << 20}}) {
        text = Text(size);
        asked = 0;
        ASSERT_TRUE(backend->Own(Selection::Clipboard, {"UTF8_STRING", "text/x-test"}, [&](const std::string& target) {
            ++asked;
            return target == "UTF8_STRING" ? Holding(text) : nullptr;
        }));
        EXPECT_EQ(asked, 0) << "data is made when asked for, not before";
        Finished pasted = RunBeside({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        EXPECT_EQ(pasted.status, 0);
        EXPECT_EQ(pasted.output.size(), text.size());
        EXPECT_TRUE(pasted.output == text) << "size " << size;
        EXPECT_EQ(asked, 1);
    }
    Finished targets = RunBeside({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_EQ(targets.output, "TARGETS\nTIMESTAMP\nUTF8_STRING\ntext/x-test\n");
    Finished refused = RunBeside({"xclip", "-o", "-selection", "clipboard", "-t", "text/x-test"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.output.empty());
}

TEST_F(X11Selection, FetchesFromAnotherOwnerWholeAndByIncr)
{
    // xclip answers by INCR above a quarter of the server's request limit.
    for (std::size_t size : {std::size_t{5}, std::size_t{200 * 1024}, std::size_t{6 << 20}}) {
        const std::string text = Text(size);
        recorder.owners.clear();
        Running owner({"xclip", "-quiet", "-i", "-selection", "clipboard"}, text);
        ASSERT_TRUE(Pump([&] { return HasOwner(); }, 5s)) << "no owner change was reported";
        std::optional<FetchResult> fetched = FetchNow("UTF8_STRING", 64 << 20);
        ASSERT_TRUE(fetched && fetched->data) << (fetched ? fetched->error : "no answer");
        EXPECT_EQ(fetched->data->Size(), text.size());
        EXPECT_TRUE(AsText(fetched->data) == text) << "size " << size;

        // Above the limit nothing is kept, whether whole or by INCR.
        fetched = FetchNow("UTF8_STRING", size / 2);
        ASSERT_TRUE(fetched);
        EXPECT_FALSE(fetched->data) << "size " << size;
        EXPECT_NE(fetched->error.find("MAXSIZE"), std::string::npos) << fetched->error;
    }
}

TEST_F(X11Selection, TargetsOfAnotherOwnerAndARefusedTarget)
{
    Running owner({BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner", "offer", "hello"});
    ASSERT_EQ(owner.ReadLine(5s), "owning");
    ASSERT_TRUE(Pump([&] { return HasOwner(); }, 5s));
    std::optional<std::vector<std::string>> targets;
    bool answered = false;
    backend->FetchTargets(Selection::Clipboard, [&](std::optional<std::vector<std::string>> got) {
        targets = std::move(got);
        answered = true;
    });
    ASSERT_TRUE(Pump([&] { return answered; }));
    ASSERT_TRUE(targets);
    EXPECT_EQ(*targets, (std::vector<std::string>{"TARGETS", "UTF8_STRING"}));

    std::optional<FetchResult> refused = FetchNow("image/png", 1024);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->data);
}

TEST_F(X11Selection, AnOwnerThatNeverAnswersTimesOut)
{
    Running silent({BinaryDir() + "/tools/bridge/vorbix-bridge-test-owner", "silent"});
    ASSERT_EQ(silent.ReadLine(5s), "owning");
    ASSERT_TRUE(Pump([&] { return HasOwner(); }, 5s));
    const auto start = Clock::now();
    std::optional<FetchResult> fetched = FetchNow("TARGETS", 1024);
    const auto waited = Clock::now() - start;
    ASSERT_TRUE(fetched);
    EXPECT_FALSE(fetched->data);
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(X11Selection, ANewerOwnerDropsTheFetchFromTheOneBefore)
{
    ScriptedOwner owners;
    owners.text = Text(2 << 20);
    owners.release = 1 << 20;
    std::optional<FetchResult> results[3];
    for (int round = 0; round < 3; ++round) {
        recorder.owners.clear();
        owners.TakeClipboard();
        ASSERT_TRUE(Pump(
            [&] {
                owners.Serve();
                return HasOwner();
            },
            5s));
        if (round > 0) {
            ASSERT_TRUE(results[round - 1]) << "the older fetch ends when the newer owner comes";
            EXPECT_FALSE(results[round - 1]->data);
        }
        backend->Fetch(Selection::Clipboard, "UTF8_STRING", 64 << 20,
                       [&results, round](FetchResult got) { results[round] = std::move(got); });
        ASSERT_TRUE(Pump([&] {
            owners.Serve();
            return owners.Stalled();
        })) << "round "
            << round;
    }
    EXPECT_LT(MemoryFileBytes(), (1u << 20) + 64 * 1024) << "only the newest fetch holds its data";

    // The older owners' answers, still coming, do not get into the newest.
    owners.release = SIZE_MAX;
    ASSERT_TRUE(Pump([&] {
        owners.Serve();
        return results[2].has_value();
    }));
    ASSERT_TRUE(results[2]->data) << results[2]->error;
    EXPECT_TRUE(AsText(results[2]->data) == owners.text);
}

// A program takes CLIPBOARD just before the bridge goes to take it: the
// program keeps it, and the bridge hears of it as of any new owner, to
// fetch its copy.
TEST_F(X11Selection, AProgramThatTookTheClipboardFirstKeepsIt)
{
    ScriptedOwner other;
    other.TakeClipboard();
    other.Atom("CLIPBOARD");  // a round trip: the server has made it the owner
    recorder.owners.clear();
    EXPECT_FALSE(backend->Own(Selection::Clipboard, {"UTF8_STRING"}, [&](const std::string&) { return nullptr; }));
    EXPECT_TRUE(backend->OwnedByOther(Selection::Clipboard));
    ASSERT_TRUE(Pump([&] { return HasOwner(); }, 5s)) << "the program's taking is reported";
    EXPECT_FALSE(backend->Owns(Selection::Clipboard));
}

TEST_F(X11Selection, TheTargetNamesOfOtherProgramsAreNotKept)
{
    auto& x11 = dynamic_cast<X11Selections&>(*backend);
    ScriptedOwner owner;
    std::size_t known = 0;  // after the first round, which interns the atoms a fetch uses
    for (int round = 0; round < 2; ++round) {
        owner.targets.clear();
        const std::string prefix = "_VORBIX_TEST_" + std::to_string(getpid()) + "_" + std::to_string(round) + "_";
        for (int index = 0; index < 1000; ++index)
            owner.targets.push_back(owner.Atom(prefix + std::to_string(index)));
        recorder.owners.clear();
        owner.TakeClipboard();
        ASSERT_TRUE(Pump([&] { return HasOwner(); }, 5s));
        std::optional<std::vector<std::string>> names;
        backend->FetchTargets(Selection::Clipboard, [&](std::optional<std::vector<std::string>> got) {
            names = std::move(got).value_or(std::vector<std::string>{});
        });
        ASSERT_TRUE(Pump([&] {
            owner.Serve();
            return names.has_value();
        }));
        ASSERT_EQ(names->size(), 1001u);
        EXPECT_EQ(names->back(), prefix + "999");
        if (round == 0)
            known = x11.KnownAtoms();
        EXPECT_EQ(x11.KnownAtoms(), known);
    }
}

TEST_F(X11Selection, OneBridgePerDisplayAndQuitReachesIt)
{
    Recorder second;
    X11Opened again = OpenX11Selections(second, {});
    EXPECT_EQ(again.status, X11Start::AlreadyRunning);
    EXPECT_FALSE(again.backend);

    auto quit = std::async(std::launch::async, [] { return QuitX11Bridge({}, 3s); });
    ASSERT_TRUE(Pump([&] { return recorder.quits > 0; }, 5s));
    backend.reset();  // what the bridge does when asked to quit
    EXPECT_EQ(quit.get(), X11Quit::Ended);
    EXPECT_EQ(QuitX11Bridge({}, 1s), X11Quit::NoneRunning);
}

}  // namespace
