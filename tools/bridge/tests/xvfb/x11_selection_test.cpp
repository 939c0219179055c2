// The X11 selection backend against real programs on an X server: xclip
// reads what it serves and offers what it fetches, small and by INCR; the
// test owner stands for a program that never answers. Skipped (77) without
// a display or xclip.
#include "MemoryFile.h"
#include "X11Selection.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <poll.h>
#include <thread>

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
