// Two machines on this one, each with its own display, Syncthing and
// vorbix-bridge, joined only through 127.0.0.1: the first shares its folder
// with --sync-setup, the second is configured by hand. A copy on one pastes
// on the other and enters both histories; bursts on both sides settle on the
// same newest clip without an echo; secrets, damaged files and sync turned
// off never reach the other side; a Syncthing that was stopped catches up.
// Skipped (77) without Syncthing, Xvfb or xclip.
#include "support/Machine.h"

#include "dos_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace synctest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto Patience = 30s;

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether any file under the directory holds the bytes.
bool AnyFileHolds(const std::string& directory, const std::string& bytes)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(directory, ignored))
        if (entry.is_regular_file() && Contains(ReadFile(entry.path()), bytes))
            return true;
    return false;
}

void Drop(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void SkipWithout(const char* program)
{
    if (!bridgetest::HasProgram(program)) {
        std::fprintf(stderr, "skipped: needs %s\n", program);
        std::exit(77);
    }
}

class SyncPair : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* program : {"syncthing", "Xvfb", "xclip"})
            SkipWithout(program);
        scratch = std::make_unique<dostest::TemporaryDirectory>();
        a = std::make_unique<Machine>(scratch->path, "a");
        b = std::make_unique<Machine>(scratch->path, "b");
        a->ConfigureSyncthing(*b, false);
        b->ConfigureSyncthing(*a, true);
        for (Machine* machine : {a.get(), b.get()}) {
            machine->StartDisplay();
            machine->StartSyncthing();
        }
        setup = a->Run({BridgeProgram(), "--sync-setup", b->DeviceId()}, {}, true);
        a->StartBridge({"SYNCNAME=a", "HISTORY=20"});
        b->StartBridge({"SYNC=YES", "SYNCNAME=b", "HISTORY=20"});
        connected = bridgetest::WaitFor([] { return a->SyncthingConnected() && b->SyncthingConnected(); }, 90s);
    }
    static void TearDownTestSuite()
    {
        b.reset();
        a.reset();
        scratch.reset();
    }
    void SetUp() override { ASSERT_TRUE(connected) << "the two Syncthing instances did not connect"; }

    // A copy on one machine, pasted on the other.
    static bool Travels(Machine& from, Machine& to, const std::string& text)
    {
        from.Copy(text);
        return bridgetest::WaitFor([&] { return to.Paste() == text; }, Patience);
    }

    static std::unique_ptr<dostest::TemporaryDirectory> scratch;
    static std::unique_ptr<Machine> a, b;
    static bridgetest::Finished setup;
    static bool connected;
};

std::unique_ptr<dostest::TemporaryDirectory> SyncPair::scratch;
std::unique_ptr<Machine> SyncPair::a, SyncPair::b;
bridgetest::Finished SyncPair::setup;
bool SyncPair::connected = false;

TEST_F(SyncPair, SetupSharesTheFolderThroughTheTestsOwnSyncthing)
{
    ASSERT_EQ(setup.status, 0) << setup.output;
    EXPECT_TRUE(Contains(setup.output, "On each other machine")) << setup.output;
    const std::string config = ReadFile(a->SyncthingHome() + "/config.xml");
    const std::size_t folder = config.find("<folder id=\"vorbix-clips\"");
    ASSERT_NE(folder, std::string::npos) << config;
    const std::string entry = config.substr(folder, config.find("</folder>", folder) - folder);
    EXPECT_TRUE(Contains(entry, "path=\"" + a->SyncRoot() + "\"")) << entry;
    EXPECT_TRUE(Contains(entry, "fsWatcherEnabled=\"true\"")) << entry;
    EXPECT_TRUE(Contains(entry, "fsWatcherDelayS=\"1\"")) << entry;
    EXPECT_TRUE(Contains(entry, b->DeviceId())) << entry;
    EXPECT_TRUE(Contains(ReadFile(a->SyncRoot() + "/.stignore"), ".vorbix-*.tmp"));
    const std::string settings = a->Run({BridgeProgram(), "--settings"}).output;
    EXPECT_TRUE(Contains(settings, "SYNC=YES")) << settings;
    EXPECT_TRUE(Contains(settings, "Syncthing shares it as folder vorbix-clips")) << settings;
    EXPECT_FALSE(Contains(settings, "apikey")) << "the key is never shown";
}

TEST_F(SyncPair, ACopyOnEitherPastesOnTheOtherAndEntersBothHistories)
{
    ASSERT_TRUE(Travels(*a, *b, "copied on a"));
    ASSERT_TRUE(Travels(*b, *a, "copied on b"));
    for (Machine* machine : {a.get(), b.get()}) {
        const std::vector<std::string> history = machine->History(2);
        EXPECT_EQ(history, (std::vector<std::string>{"copied on b", "copied on a"})) << machine->Name();
    }
}

TEST_F(SyncPair, BurstsOnBothSidesSettleOnTheNewestWithoutAnEcho)
{
    const std::size_t filesOfA = a->ClipFiles("a").size(), filesOfB = b->ClipFiles("b").size();
    constexpr int Copies = 8;
    // Copies on both sides as fast as a person makes them, while the other
    // side's arrive: each copy replaces the one before on its desktop.
    for (int index = 0; index < Copies; ++index)
        for (Machine* machine : {a.get(), b.get()})
            machine->Copy("burst " + std::to_string(index) + " on " + machine->Name());
    // Whichever copies the desktops kept, both end on the same newest one.
    std::string settled;
    ASSERT_TRUE(bridgetest::WaitFor(
        [&] {
            settled = a->Paste();
            return Contains(settled, "burst ") && b->Paste() == settled && a->UnitText(0) == settled &&
                   b->UnitText(0) == settled;
        },
        Patience))
        << a->Paste() << " / " << b->Paste();
    // Each machine's folder holds only its own copies, each once: nothing
    // taken in went out again.
    for (auto [machine, before] : {std::pair{a.get(), filesOfA}, std::pair{b.get(), filesOfB}}) {
        const std::vector<std::string> files = machine->ClipFiles(machine->Name());
        EXPECT_LE(files.size(), before + Copies) << machine->Name();
        EXPECT_GT(files.size(), before) << machine->Name();
        for (const std::string& name : files) {
            const std::string file = ReadFile(machine->OwnFolder() + "/" + name);
            EXPECT_FALSE(Contains(file, machine == a.get() ? " on b" : " on a")) << machine->Name() << " " << name;
        }
        EXPECT_TRUE(machine->ConflictFiles().empty()) << machine->Name();
    }
}

TEST_F(SyncPair, ASecretNeverReachesEitherFolder)
{
    a->Copy("hunter2 secret", true);
    ASSERT_TRUE(Travels(*a, *b, "after the secret"));
    ASSERT_TRUE(Travels(*b, *a, "after the secret on b"));
    for (Machine* machine : {a.get(), b.get()})
        EXPECT_FALSE(AnyFileHolds(machine->SyncRoot(), "hunter2")) << machine->Name();
}

TEST_F(SyncPair, DamagedAndHalfWrittenFilesAreLeftAlone)
{
    ASSERT_TRUE(Travels(*a, *b, "before the damage"));
    const std::string whole = AsString(TextClip("a whole clip from c"));
    // Names made now, in a third machine's folder on b: the broken ones are
    // the newest, so only their refusal lets the whole one through.
    const std::string folder = b->SyncRoot() + "/c/";
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    const auto name = [&](long long later) { return folder + "0" + std::to_string(now + later) + ".iff"; };
    Drop(name(2), whole.substr(0, whole.size() / 2));
    Drop(name(3), std::string("FORM\0\0\0\x04JUNK", 12) + std::string(20, '\xff'));
    Drop(name(1), whole);
    ASSERT_TRUE(bridgetest::WaitFor([&] { return b->Paste() == "a whole clip from c"; }, Patience));
    EXPECT_EQ(b->History(2), (std::vector<std::string>{"a whole clip from c", "before the damage"}));
    ASSERT_TRUE(bridgetest::WaitFor([&] { return a->Paste() == "a whole clip from c"; }, Patience))
        << "the file travelled on to a, where it is checked the same way";
    // One made before the newest goes below it, not onto the clipboard.
    Drop(name(-86'400'000'000'000), AsString(TextClip("yesterday's clip from c")));
    ASSERT_TRUE(bridgetest::WaitFor([&] { return b->UnitText(1) == "yesterday's clip from c"; }, Patience));
    EXPECT_EQ(b->UnitText(0), "a whole clip from c");
    fs::remove_all(b->SyncRoot() + "/c");
}

TEST_F(SyncPair, AStoppedSyncthingCatchesUpWhenStartedAgain)
{
    b->StopSyncthing();
    a->Copy("while b was away");
    ASSERT_TRUE(bridgetest::WaitFor([&] { return a->UnitText(0) == "while b was away"; }, Patience));
    b->StartSyncthing();
    EXPECT_TRUE(bridgetest::WaitFor([&] { return b->Paste() == "while b was away"; }, 90s));
}

TEST_F(SyncPair, SyncTurnedOffWritesNothing)
{
    ASSERT_EQ(a->Run({BridgeProgram(), "--set", "SYNC=NO"}).status, 0);
    const std::vector<std::string> before = a->ClipFiles("a");
    a->Copy("stays on a");
    ASSERT_TRUE(bridgetest::WaitFor([&] { return a->UnitText(0) == "stays on a"; }, Patience));
    EXPECT_EQ(a->ClipFiles("a"), before);
    EXPECT_FALSE(AnyFileHolds(a->SyncRoot(), "stays on a"));
}

TEST(SyncSetup, WithoutSyncthingItSaysHowToInstallItAndChangesNothing)
{
    dostest::TemporaryDirectory scratch;
    const std::string home = scratch.path + "/home";
    const bridgetest::Finished setup = bridgetest::RunProgram(
        {"env", "PATH=" + scratch.path, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
         "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + scratch.path, BridgeProgram(), "--sync-setup"},
        {}, 20s, true);
    EXPECT_EQ(setup.status, 1);
    EXPECT_TRUE(Contains(setup.output, "Syncthing is not installed")) << setup.output;
    EXPECT_TRUE(Contains(setup.output, "apt install syncthing")) << setup.output;
    EXPECT_FALSE(fs::exists(home + "/.config/vorbix/vorbix-bridge.info"));
    EXPECT_FALSE(fs::exists(home + "/.local/share/vorbix/sync/.stignore"));
}

}  // namespace
