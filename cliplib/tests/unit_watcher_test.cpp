// The unit watcher: a write through the device, a program writing the file
// itself and a deletion are each reported once for a watched unit; other
// units and other files are not; nothing waits when nothing changed.
#include "clip/UnitWatcher.h"
#include "clip/Units.h"

#include "dos_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <poll.h>

namespace {

using clip::UnitWatcher;

// Asks with a timeout of 0, so it answers at once whether anything is pending and does not consume
// it.
bool Readable(int descriptor)
{
    pollfd input{descriptor, POLLIN, 0};
    return poll(&input, 1, 0) == 1;
}

// A view into the string, not a copy: it is valid while the string lives and keeps its size.
std::span<const std::uint8_t> AsSpan(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The members are public because the case functions reach them through a UnitWatching&, which
// protected access would not allow from a derived test.
class UnitWatching : public ::testing::Test {
public:
    void SetUp() override
    {
        directory = clip::ClipDirectory();
        ASSERT_FALSE(directory.empty());
        std::string error;
        // Watches both ends of the range, 0 and 255, and one unit between; tests use unit 4 as an
        // unwatched one.
        watcher = UnitWatcher::Open(directory, {0, 3, 255}, error);
        ASSERT_TRUE(watcher) << error;
    }
    void WriteUnit(unsigned unit, const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(clip::WriteUnit(static_cast<int>(unit), AsSpan(text), error)) << error;
    }

    dostest::ScratchHome home;
    std::string directory;
    // Declared after home, so it is destroyed first, while the scratch home still exists.
    std::unique_ptr<UnitWatcher> watcher;
};

TEST_F(UnitWatching, ReportsEachWatchedUnitOnceWhateverChangedIt)
{
    // The cases share one watcher and one directory, so their order counts: "deleted" needs the
    // file 3 that earlier cases wrote. Units are reported in ascending order, {3, 255}, although
    // 255 was written first, and two writes to unit 0 give one report. "03" must not be taken for
    // unit 3.
    struct Case {
        const char* name;
        std::function<void(UnitWatching&)> change;
        std::vector<unsigned> reported;
    } cases[] = {
        {"device writes", [](UnitWatching& test) { test.WriteUnit(0, "FORM"), test.WriteUnit(0, "FORMx"); }, {0}},
        {"several units", [](UnitWatching& test) { test.WriteUnit(255, "a"), test.WriteUnit(3, "b"); }, {3, 255}},
        {"an unwatched unit", [](UnitWatching& test) { test.WriteUnit(4, "a"); }, {}},
        {"the file written in place",
         [](UnitWatching& test) { std::ofstream(test.directory + "/3", std::ios::binary) << "direct"; },
         {3}},
        {"a file that names no unit",
         [](UnitWatching& test) { std::ofstream(test.directory + "/03", std::ios::binary) << "x"; },
         {}},
        {"deleted", [](UnitWatching& test) { std::filesystem::remove(test.directory + "/3"); }, {3}},
        {"emptied through the device", [](UnitWatching& test) { test.WriteUnit(0, ""); }, {0}},
    };
    for (const Case& test : cases) {
        // Nothing may be left over from the case before; otherwise its change would be counted as
        // this one's.
        EXPECT_FALSE(Readable(watcher->Descriptor())) << test.name;
        test.change(*this);
        EXPECT_EQ(watcher->TakeChanges(), test.reported) << test.name;
        // Taking the changes also clears them, so a second call finds none.
        EXPECT_TRUE(watcher->TakeChanges().empty()) << test.name;
    }
    EXPECT_FALSE(watcher->DirectoryGone());
}

}  // namespace
