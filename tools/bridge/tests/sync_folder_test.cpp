// The sync folder on its own, without a sync program: this machine's clips
// written as new files under names that sort by time, never sent twice and
// never echoed; the other machines' files checked as any copy, Syncthing's
// own files and damaged clips left alone.
#include "Sync.h"

#include "dos_environment.h"

#include <clip/Conversions.h>
#include <clip/HistoryMoves.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace bridge;

std::vector<std::uint8_t> TextClip(const std::string& text) { return clip::TextClipFromUtf8(text); }

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Plays one machine called "here" over a scratch home. No sync program runs: tests act as the
// other machines by placing files in folders beside its own.
class SyncFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.sync = true;
        settings.syncName = "here";
        // Small limits keep the cases short: a fourth clip already pushes out the first, and 5004
        // bytes are already too many.
        settings.syncKeep = 3;
        settings.maxBytes = 4096;
        std::string error;
        folder = SyncFolder::Open(settings, error);
        ASSERT_TRUE(folder) << error;
    }
    fs::path Root() const { return home.Path("home/.local/share/vorbix/sync"); }
    // A folder that does not exist throws here, so an empty result means a folder that is there
    // and holds nothing.
    std::vector<std::string> Files(const std::string& machine) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Root() / machine))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Another machine's file, as the sync program leaves it.
    void Drop(const std::string& machine, const std::string& name, const std::string& bytes) const
    {
        home.WriteFile("home/.local/share/vorbix/sync/" + machine + "/" + name, bytes);
    }
    static std::string AsString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

    // Declared before folder, so it is destroyed after it and the directory outlives the
    // SyncFolder working in it.
    dostest::ScratchHome home;
    Settings settings;
    std::unique_ptr<SyncFolder> folder;
};

TEST_F(SyncFolderTest, EachNewClipIsANewPrivateFileNamedByTimeAndTheNewestStay)
{
    std::vector<std::string> written;
    for (const char* text : {"one", "two", "three", "four"})
        written.push_back(folder->Publish(0, TextClip(text)));
    // Sorted order still allows equal neighbours, so the next check is needed to rule out a
    // repeated name.
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end()));
    EXPECT_EQ(std::adjacent_find(written.begin(), written.end()), written.end()) << "a name never repeats";
    // SYNCKEEP=3: the oldest went, and no temporary file is left behind.
    EXPECT_EQ(Files("here"), std::vector<std::string>(written.begin() + 1, written.end()));
    EXPECT_EQ(ReadText(Root() / "here" / written.back()), AsString(TextClip("four"))) << "the unit file's bytes";
    struct stat status {};
    ASSERT_EQ(stat((Root() / "here").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((Root() / "here" / written.back()).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(ReadText(Root() / ".stignore").find(".vorbix-*.tmp"), std::string::npos);
}

// Publish returns the new file's name, or an empty string when it wrote nothing. "mine" is refused
// while it is the latest content, yet goes out again at the end, once "theirs" has come between: a
// repeat is not simply anything ever sent.
TEST_F(SyncFolderTest, ARepeatAndAClipTakenInAreNeverWrittenOut)
{
    ASSERT_FALSE(folder->Publish(1, TextClip("mine")).empty());
    EXPECT_TRUE(folder->Publish(2, TextClip("mine")).empty()) << "the same content is not sent twice";

    // One past the newest time known here, so the arrival counts as later than "mine".
    const Arrival arrival{TextClip("theirs"), folder->Newest() + 1, "there"};
    folder->Taken(3, &arrival);
    EXPECT_TRUE(folder->Publish(3, arrival.clip).empty()) << "known by the unit clip's origin";
    // Unit clip 4 was never passed to Taken, so only the content can give it away.
    EXPECT_TRUE(folder->Publish(4, arrival.clip).empty()) << "known by its content, stored again";
    EXPECT_EQ(Files("here").size(), 1u);

    // The person copies the first clip again after the other machine's: it is news.
    EXPECT_FALSE(folder->Publish(5, TextClip("mine")).empty());
}

// Withdraw takes back the latest clip and leaves the one before it. It must also forget the
// content, or the same text copied again would be refused as a repeat.
TEST_F(SyncFolderTest, AClearedClipLeavesTheFolderAtOnce)
{
    const std::string kept = folder->Publish(1, TextClip("kept"));
    folder->Publish(2, TextClip("password"));
    folder->Withdraw();
    EXPECT_EQ(Files("here"), std::vector<std::string>{kept});
    EXPECT_FALSE(folder->Publish(3, TextClip("password")).empty()) << "copied again, it is sent again";
}

// TakeArrivals is also where a deletion from the history is noticed. The three files just fit
// SYNCKEEP=3, so a file that disappears was removed for the deletion and not for its age.
TEST_F(SyncFolderTest, AClipDeletedFromTheHistoryLeavesTheFolder)
{
    std::string error;
    std::vector<std::string> warnings;
    // Gives the history room for all three clips, which end up with "third" in unit 0, "second" in
    // 1 and "first" in 2.
    ASSERT_TRUE(ChangeSettings({"HISTORY=5"}, error, warnings)) << error;
    std::map<std::string, std::string> files;  // text -> file
    for (const char* text : {"first", "second", "third"}) {
        const std::optional<clip::ClipId> id = clip::WriteUnit(0, TextClip(text), error);
        ASSERT_TRUE(id) << error;
        // The id from WriteUnit ties the file to its clip in the history, which is how the right
        // file can be found after the clip has moved to another unit.
        files[text] = folder->Publish(*id, TextClip(text));
    }
    folder->TakeArrivals();  // the copies moved the history: nothing was deleted
    EXPECT_EQ(Files("here").size(), 3u);
    ASSERT_TRUE(clip::ClearUnit(1, error)) << error;  // "second", one below the newest
    folder->TakeArrivals();
    EXPECT_EQ(Files("here"), (std::vector<std::string>{files["first"], files["third"]}));
}

TEST_F(SyncFolderTest, OnlyWholeClipsInClipNamesArriveOldestFirst)
{
    const std::string text = AsString(TextClip("from there"));
    const std::string later = AsString(TextClip("later"));
    // The folder is made after the watch began: it is watched from then on.
    struct Case {
        // The second clip is listed and written before the first, so the expected order can only
        // come from the times in the names. The conflict copy starts with twenty digits and ends
        // in .iff, so both ends matching must not be enough.
        const char* name;
        std::string bytes;
        bool arrives;
    } cases[] = {
        {"00000000000000000002.iff", later, true},
        {"00000000000000000001.iff", text, true},
        {"00000000000000000003.iff", text.substr(0, text.size() - 3), false},  // half written
        {"00000000000000000004.iff", "not a clip at all", false},              // damaged
        {"00000000000000000005.iff", "FORM" + std::string(5000, 'x'), false},  // over MAXSIZE
        {".syncthing.00000000000000000006.iff.tmp", text, false},              // Syncthing writing
        {"00000000000000000007.sync-conflict-20261218-061500-ABCDEFG.iff", text, false},
        {"~syncthing~00000000000000000008.iff.tmp", text, false},
        {"notes.txt", text, false},
    };
    for (const Case& test : cases)
        Drop("there", test.name, test.bytes);
    std::vector<Arrival> arrivals = folder->TakeArrivals();
    // Stops the test here on a wrong count, before the entries are indexed.
    ASSERT_EQ(arrivals.size(), 2u);
    EXPECT_EQ(arrivals[0].made, 1u);
    EXPECT_EQ(AsString(arrivals[0].clip), text);
    EXPECT_EQ(arrivals[0].machine, "there");
    EXPECT_EQ(arrivals[1].made, 2u);
    // An arrival is handed out once, although its file stays in the folder.
    EXPECT_TRUE(folder->TakeArrivals().empty());

    // An IFF file states its own length in its header, so the clip's end is known without the
    // file's size.
    Drop("there", "00000000000000000009.iff", text + "trailing");
    arrivals = folder->TakeArrivals();
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(AsString(arrivals[0].clip), text) << "what follows the IFF file is left out, as a copy does";
}

// The files are placed before the folder is opened again, so they are already waiting when it
// starts. Time 9 is the newest but damaged, so the choice falls to 8, which beats 5 from the other
// machine.
TEST_F(SyncFolderTest, TheNewestWaitingClipIsTakenOnlyWhenNewerThanThisMachines)
{
    Drop("there", "00000000000000000005.iff", AsString(TextClip("old")));
    Drop("elsewhere", "00000000000000000009.iff", "damaged");
    Drop("elsewhere", "00000000000000000008.iff", AsString(TextClip("newest whole")));
    std::string error;
    folder = SyncFolder::Open(settings, error);
    std::optional<Arrival> waiting = folder->NewestWaiting();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->made, 8u);

    // Its name carries the present time, far above 8, so nothing that waits is newer any more.
    folder->Publish(1, TextClip("made here now"));
    EXPECT_FALSE(folder->NewestWaiting()) << "a clip made here since is newer";
}

// The fixed width makes text order equal to time order, which is why 19 digits are refused even
// though the number is the same as in the first case. Twenty digits can still exceed the largest
// 64-bit value, 18446744073709551615, and must give no time rather than a wrapped one.
TEST(SyncFileNames, OnlyTwentyDigitsAndIffName)
{
    struct Case {
        const char* name;
        std::optional<SyncTime> time;
    } cases[] = {
        {"01797574512123456789.iff", 1797574512123456789u}, {"1797574512123456789.iff", std::nullopt},
        {"0179757451212345678x.iff", std::nullopt},         {"99999999999999999999.iff", std::nullopt},  // past 64 bits
        {"01797574512123456789.iff.tmp", std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(ClipFileTime(test.name), test.time) << test.name;
}

}  // namespace
