// clipboard.device: units as files in CLIPS:, writes that become visible
// only whole, reads that keep the clip they began on, shared clip ids, and
// posts answered in another task and in another process.
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/testing.h"

#include "dos_environment.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;
using testbytes::ReadHostFile;

// Checks the clipboard device through its commands and through the files it leaves on disk. The
// fixture gives each test a scratch home and resets the device around it. Unit wraps one opened
// unit, whose request carries io_Offset and io_ClipID from one command to the next; setting both
// to 0 begins a new clip or read. Data goes in with CMD_WRITE, becomes visible with CMD_UPDATE and
// comes back with CMD_READ. Forked children play writers and posters that die or live in another
// process, and Poster runs one on a separate task.
unsigned ModeOf(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A directory of another user, which only root can make.
bool MakeForeignDirectory(const std::string& path)
{
    // create_directories returns false for a directory that already exists, so the path must be
    // new; only its last component changes owner.
    return ::geteuid() == 0 && fs::create_directories(path) && ::chown(path.c_str(), 65534, 65534) == 0;
}

// One opened unit: its port, request and device, released in reverse order.
class Unit {
public:
    explicit Unit(ULONG unit)
    {
        port = CreateMsgPort();
        request = reinterpret_cast<IOClipReq*>(CreateIORequest(port, sizeof(IOClipReq)));
        opened = request && OpenDevice("clipboard.device", unit, reinterpret_cast<IORequest*>(request), 0) == 0;
    }
    ~Unit()
    {
        // CloseDevice needs the request that OpenDevice filled in, so it comes before the request
        // and its port are deleted.
        if (opened)
            CloseDevice(reinterpret_cast<IORequest*>(request));
        DeleteIORequest(reinterpret_cast<IORequest*>(request));
        DeleteMsgPort(port);
    }
    // A copy would close the device and free the port a second time.
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // Leaves io_Offset and io_ClipID as the last command left them, which is how a series of
    // writes or reads continues.
    BYTE Run(UWORD command, APTR data = nullptr, ULONG length = 0)
    {
        request->io_Command = command;
        request->io_Data = data;
        request->io_Length = length;
        return DoIO(reinterpret_cast<IORequest*>(request));
    }
    BYTE Write(const Bytes& bytes)
    {
        return Run(CMD_WRITE, const_cast<char*>(bytes.data()), static_cast<ULONG>(bytes.size()));
    }
    // Sets the offset but not the clip id: a caller starting a new clip sets io_ClipID to 0 first,
    // and later writes go on with the id the device put there.
    BYTE WriteAt(ULONG offset, const Bytes& bytes)
    {
        request->io_Offset = offset;
        return Write(bytes);
    }
    // Writes a whole new clip and publishes it; io_Error of the update.
    BYTE Store(const Bytes& bytes)
    {
        request->io_Offset = 0;
        request->io_ClipID = 0;
        // The result of the write is not looked at; a failure of storage has to show in the
        // update's result.
        Write(bytes);
        return Run(CMD_UPDATE);
    }
    // Reads from the current offset in commands of size bytes to the end.
    Bytes ReadRest(ULONG size = 512)
    {
        Bytes clip;
        std::string buffer(size, '\0');
        do {
            // An error ends the loop with what was read so far, so callers that care look at
            // io_Error afterwards.
            if (Run(CMD_READ, buffer.data(), size) != 0)
                break;
            clip.append(buffer.data(), request->io_Actual);
        } while (request->io_Actual != 0);
        // A read that ran through has ended with a command that returned 0 bytes, which is what
        // tells the device that the reader is done.
        return clip;
    }
    Bytes ReadClip(ULONG size = 512)
    {
        request->io_Offset = 0;
        request->io_ClipID = 0;
        return ReadRest(size);
    }
    LONG Id(UWORD command)
    {
        Run(command);
        return request->io_ClipID;
    }

    MsgPort* port = nullptr;
    IOClipReq* request = nullptr;
    bool opened = false;
};

class ClipboardDevice : public ::testing::Test {
protected:
    // The member home is built before this body runs and destroyed after the destructor's, so both
    // resets happen with the scratch home in place.
    ClipboardDevice() { Testing_ResetClipboard(); }
    ~ClipboardDevice() override { Testing_ResetClipboard(); }

    std::string ClipDirectory() const { return home.Path("home/.local/share/vorbix/clips"); }
    Bytes FileOf(ULONG unit) const { return ReadHostFile(ClipDirectory() + "/" + std::to_string(unit)); }
    std::vector<std::string> Listing(const std::string& directory) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted to compare with a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

    dostest::ScratchHome home;
};

TEST_F(ClipboardDevice, OpensUnitsZeroTo255Only)
{
    // 255 and 256 stand on either side of the limit, and 0xffffffff would pass for -1 if the unit
    // were taken as signed.
    struct Case {
        ULONG unit;
        bool opens;
    } cases[] = {{0, true}, {1, true}, {255, true}, {256, false}, {0xffffffff, false}};
    for (const Case& test : cases) {
        Unit unit(test.unit);
        EXPECT_EQ(unit.opened, test.opens) << test.unit;
    }
}

TEST_F(ClipboardDevice, AClipIsStoredAsThePrivateFileNamedByItsUnit)
{
    Bytes clip(1300, '\0');
    // 7 is odd, so the values run through all 256 bytes before they repeat; zero bytes and bytes
    // above 127 have to survive as well.
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<char>(i * 7);
    Unit unit(42);
    ASSERT_TRUE(unit.opened);
    unit.request->io_Offset = 0;
    // 1300 bytes go out as 512, 512 and 276, and io_Offset moves on to 512, 1024 and 1300 without
    // being set again.
    for (size_t at = 0; at < clip.size(); at += 512) {
        EXPECT_EQ(unit.Write(clip.substr(at, 512)), 0);
        EXPECT_EQ(unit.request->io_Actual, std::min<size_t>(512, clip.size() - at));
        EXPECT_EQ(unit.request->io_Offset, std::min<size_t>(at + 512, clip.size()));
    }
    EXPECT_EQ(unit.Run(CMD_UPDATE), 0);

    EXPECT_EQ(FileOf(42), clip);
    // The listing is compared whole, so a temporary file left beside the clip fails the test too.
    EXPECT_EQ(Listing(ClipDirectory()), std::vector<std::string>{"42"});
    struct stat status;
    ASSERT_EQ(stat((ClipDirectory() + "/42").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(ClipDirectory().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The sizes cover single bytes, one that does not divide the clip (254 leaves a last piece of
    // 30) and one larger than the clip. The first unit is still open meanwhile.
    for (ULONG size : {1u, 4u, 254u, 512u, 4096u})
        EXPECT_EQ(Unit(42).ReadClip(size), clip) << "read in commands of " << size;
}

TEST_F(ClipboardDevice, WritesLandAtTheirOffsetAndHolesReadAsZero)
{
    struct Write {
        ULONG offset;
        Bytes bytes;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        // The expected bytes of the gap case carry an explicit length of 8, as a plain literal
        // would end at its first zero byte. There, ab fills 0 and 1, cd fills 6 and 7, and 2 to 5
        // read as zero.
        Bytes clip;
    } cases[] = {
        {"size filled in afterwards", {{0, "FORM"}, {4, "????"}, {8, "FTXT"}, {4, "SIZE"}}, "FORMSIZEFTXT"},
        {"gap before the last write", {{0, "ab"}, {6, "cd"}}, Bytes("ab\0\0\0\0cd", 8)},
        {"overwrite beyond the end", {{0, "abcdef"}, {4, "XYZ"}}, "abcdXYZ"},
        {"writes of zero bytes", {{0, ""}, {0, "x"}, {1, ""}}, "x"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Unit unit(3);
        // The cases share unit 3, and the id 0 makes each start a clip of its own instead of
        // adding to the last one.
        unit.request->io_ClipID = 0;
        for (const Write& write : test.writes)
            EXPECT_EQ(unit.WriteAt(write.offset, write.bytes), 0);
        EXPECT_EQ(unit.Run(CMD_UPDATE), 0);
        EXPECT_EQ(FileOf(3), test.clip);
    }
    // A clip of megabytes, written in one command at an offset past the
    // buffered part, comes back whole.
    Bytes large(3 << 20, 'L');
    Unit unit(3);
    unit.request->io_ClipID = 0;
    unit.WriteAt(0, "head");
    unit.WriteAt(4, large);
    unit.Run(CMD_UPDATE);
    // With commands of 1 MiB the clip takes three full reads, one of the 4 bytes that head added,
    // and a last one that returns nothing.
    EXPECT_EQ(unit.ReadClip(1 << 20), "head" + large);
}

TEST_F(ClipboardDevice, UnfinishedWritesNeverShowAndLeaveTheOldClip)
{
    Unit(7).Store("old clip");
    {
        // The inner scope closes the writer without an update, so the check after it sees what
        // closing does to unfinished data.
        Unit writer(7);
        writer.request->io_ClipID = 0;
        writer.WriteAt(0, Bytes(100000, 'n'));
        EXPECT_EQ(FileOf(7), "old clip");
        EXPECT_EQ(Listing(ClipDirectory()), std::vector<std::string>{"7"}) << "nothing of the device's own in CLIPS:";
        // A second opener reads while the first still has its write pending, and must get the
        // published clip.
        EXPECT_EQ(Unit(7).ReadClip(), "old clip");
    }
    EXPECT_EQ(FileOf(7), "old clip") << "closed without an update";

    // A writer killed in the middle of its clip.
    pid_t child = fork();
    if (child == 0) {
        Unit writer(7);
        writer.request->io_ClipID = 0;
        writer.WriteAt(0, Bytes(1 << 20, 'k'));
        // _exit skips the destructors, so the unit is never closed and the child does not take
        // down the scratch home it shares with the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(FileOf(7), "old clip");
    Unit(7).Store("next clip");
    EXPECT_EQ(FileOf(7), "next clip");
    EXPECT_EQ(Listing(home.Path("home/.local/share/vorbix/staging")), std::vector<std::string>{})
        << "staging files of dead writers are swept";
}

TEST_F(ClipboardDevice, UserAssignedClipDirectoryIsUsedAsItIsAndStagesPrivately)
{
    fs::create_directories(home.Path("shared/Clips"));
    // These permissions add up to 0755, which the last check expects to find unchanged.
    fs::permissions(home.Path("shared/Clips"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                   fs::perms::others_read | fs::perms::others_exec);
    dostest::EnvironmentVariable assign("VORBIX_ASSIGN_CLIPS", home.Path("shared/Clips"));
    Unit writer(1);
    ASSERT_TRUE(writer.opened);
    writer.request->io_ClipID = 0;
    writer.WriteAt(0, "pending");
    // The write is still pending here: the chosen directory and its parent show nothing of it,
    // while the private staging directory holds exactly one file.
    EXPECT_EQ(Listing(home.Path("shared/Clips")), std::vector<std::string>{});
    EXPECT_EQ(Listing(home.Path("shared")), std::vector<std::string>{"Clips"}) << "nothing beside it";
    EXPECT_EQ(Listing(home.Path("home/.local/share/vorbix/staging")).size(), 1u);
    EXPECT_EQ(writer.Run(CMD_UPDATE), 0);
    EXPECT_EQ(Listing(home.Path("shared/Clips")), std::vector<std::string>{"1"});
    EXPECT_EQ(ModeOf(home.Path("shared/Clips")), 0755u) << "a directory the user chose keeps its mode";
}

// A writer that dies in the middle of its clip leaves its staging file
// behind; however the places around the clip directory look, that file is
// never among the clip directory's files, and the next opening sweeps it.
TEST_F(ClipboardDevice, ADeadWritersStagingFileNeverShowsAmongTheClips)
{
    fs::create_directories(home.Path("shared/Clips"));
    // A plain file takes the name a staging directory beside the clips could have, so staging
    // there is impossible and a fallback into the clip directory would show up in the listing.
    std::ofstream(home.Path("shared/.Clips.staging")) << "no room for a directory beside the clips";
    dostest::EnvironmentVariable assign("VORBIX_ASSIGN_CLIPS", home.Path("shared/Clips"));
    pid_t child = fork();
    if (child == 0) {
        Unit writer(7);
        writer.request->io_ClipID = 0;
        writer.WriteAt(0, Bytes(1000, 'k'));
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(Listing(home.Path("shared/Clips")), std::vector<std::string>{});
    // Opening the unit is enough for the sweep; nothing is written before the check.
    Unit opened(7);
    EXPECT_EQ(Listing(home.Path("home/.local/share/vorbix/staging")), std::vector<std::string>{});
}

// Links and directories planted where the clipboard and T: keep their files:
// nothing may be written through them, and a refused directory is named.
TEST_F(ClipboardDevice, NothingIsWrittenThroughPlantedLinksOrForeignDirectories)
{
    // Each case plants links or one foreign directory; an empty foreign or named means that the
    // case has none, or makes no demand on the messages.
    struct Case {
        const char* name;
        std::vector<std::string> links;  // each made a link to the victim of its kind
        std::string foreign;             // a directory made another user's
        std::string named;               // the path a message must name
    } cases[] = {
        {"T:VorbixTempFile to a readable file", {"run/vorbix/VorbixTempFile"}, "", ""},
        {"the shared state file to a file", {"run/vorbix/clipboard/state"}, "", ""},
        {"staging to an open directory",
         {"home/.local/share/vorbix/staging", "home/.local/share/vorbix/.clips.staging"},
         "",
         "home/.local/share/vorbix/staging"},
        {"the runtime directory to an open directory", {"run/vorbix"}, "", "run/vorbix"},
        {"the clip directory to an open directory",
         {"home/.local/share/vorbix/clips"},
         "",
         "home/.local/share/vorbix/clips"},
        {"a runtime directory of another user", {}, "run/vorbix", "run/vorbix"},
        {"a staging directory of another user", {}, "home/.local/share/vorbix/staging", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Hides the fixture's home: each case needs a fresh one, with its links in place before
        // the device first touches the directories.
        dostest::ScratchHome home;
        fs::create_directories(home.Path("home/open"));
        fs::permissions(home.Path("home/open"), fs::perms::all);
        // The victim's text and its mode 0644 are checked at the end, so a chmod through the link
        // is caught as well as a write.
        std::ofstream(home.Path("home/victim")) << "victim's";
        fs::permissions(home.Path("home/victim"), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read | fs::perms::others_read);
        for (const std::string& link : test.links) {
            fs::create_directories(fs::path(home.Path(link)).parent_path());
            // The link's kind follows from its name: VorbixTempFile and state stand for files and
            // point to the victim, while the others stand for directories and point to the open
            // one.
            bool file = link.ends_with("VorbixTempFile") || link.ends_with("state");
            fs::create_symlink(home.Path(file ? "home/victim" : "home/open"), home.Path(link));
        }
        if (!test.foreign.empty() && !MakeForeignDirectory(home.Path(test.foreign)))
            continue;  // only root can make a directory of another user

        ::testing::internal::CaptureStderr();
        // Either outcome of the Open is accepted; what counts is that the victim stays as it was.
        // The same holds for the unit below, which may refuse to open.
        BPTR temp = Open("T:VorbixTempFile", MODE_NEWFILE);
        if (temp) {
            Write(temp, "a clip", 6);
            Close(temp);
        }
        {
            Unit unit(0);
            if (unit.opened) {
                unit.request->io_ClipID = 0;
                unit.WriteAt(0, "a clip being written");
                // Looked at while the write is pending, since a staging file in the open directory
                // could be gone again after the update.
                EXPECT_EQ(Listing(home.Path("home/open")), std::vector<std::string>{});
                unit.Run(CMD_UPDATE);
            }
        }
        std::string messages = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(ReadHostFile(home.Path("home/victim")), "victim's");
        EXPECT_EQ(ModeOf(home.Path("home/victim")), 0644u);
        EXPECT_EQ(Listing(home.Path("home/open")), std::vector<std::string>{});
        if (!test.named.empty()) {
            // The colon and space after the path make sure that this directory is named and not
            // merely a longer path that begins with it.
            EXPECT_NE(messages.find(home.Path(test.named) + ": "), std::string::npos) << messages;
        }
    }
}

TEST_F(ClipboardDevice, DirectoriesOfOursOpenToOthersAreTightened)
{
    const char* directories[] = {"run/vorbix", "run/vorbix/clipboard", "home/.local/share/vorbix/clips",
                                 "home/.local/share/vorbix/staging"};
    for (const char* directory : directories) {
        fs::create_directories(home.Path(directory));
        fs::permissions(home.Path(directory), fs::perms::all);
    }
    // The temporary Unit is opened, used and closed within this line, so the modes below are those
    // left after a whole clip has been stored.
    EXPECT_EQ(Unit(0).Store("clip"), 0);
    for (const char* directory : directories)
        EXPECT_EQ(ModeOf(home.Path(directory)), 0700u) << directory;
}

// A read that waited for a FIFO's writer would never end: the alarm turns
// such a wait into a failure.
TEST_F(ClipboardDevice, AUnitThatIsNoRegularFileFailsToReadWithoutWaiting)
{
    fs::create_directories(ClipDirectory());
    ASSERT_EQ(mkfifo((ClipDirectory() + "/0").c_str(), 0600), 0);
    fs::create_directories(ClipDirectory() + "/1");
    // SIGALRM ends the process by default, so a read stuck for 20 seconds stops the whole test
    // run; alarm(0) below calls it off.
    alarm(20);
    for (ULONG number : {0u, 1u}) {
        Unit unit(number);
        char header[16];
        unit.request->io_Offset = 0;
        unit.request->io_ClipID = 0;
        EXPECT_EQ(unit.Run(CMD_READ, header, sizeof header), CBERR_READFAILED) << number;
        EXPECT_EQ(unit.request->io_Actual, 0u);
    }
    alarm(0);
    // The update has to put a regular file in the place of the FIFO, since FileOf reads the unit's
    // path directly.
    EXPECT_EQ(Unit(0).Store("a clip"), 0) << "a write replaces it";
    EXPECT_EQ(FileOf(0), "a clip");
}

TEST_F(ClipboardDevice, AReadKeepsTheClipItBeganOn)
{
    Unit(9).Store("first clip, long enough");
    Unit reader(9);
    reader.request->io_Offset = 0;
    reader.request->io_ClipID = 0;
    char head[6] = {};
    // Six bytes take "first " and leave the offset at 6, from where ReadRest goes on after another
    // opener has published a new clip.
    ASSERT_EQ(reader.Run(CMD_READ, head, 6), 0);
    EXPECT_EQ(Bytes(head, 6), "first ");
    Unit(9).Store("second");
    EXPECT_EQ(reader.ReadRest(), "clip, long enough");
    EXPECT_EQ(reader.request->io_ClipID, -1) << "a finished read";
    // The offset still stands at the old clip's end and the id is -1, so the device refuses with
    // CBERR_OBSOLETEID instead of starting on the new clip.
    EXPECT_EQ(reader.ReadRest(), "") << "a finished read goes on only from offset 0";
    EXPECT_EQ(reader.request->io_Error, CBERR_OBSOLETEID);
    EXPECT_EQ(reader.ReadClip(), "second");
}

// A poster that died without withdrawing its post, whose process id now
// belongs to a live process (this one, written into the shared state file):
// a reader must see that the post is stale and drop it.
TEST_F(ClipboardDevice, AStalePostIsDroppedWhenItsPosterIdIsReused)
{
    Unit(23).Store("the clip before");
    pid_t child = fork();
    if (child == 0) {
        MsgPort* satisfy = CreateMsgPort();
        Unit dying(23);
        dying.Run(CBD_POST, satisfy);
        _exit(0);  // gone without writing or withdrawing the post
    }
    waitpid(child, nullptr, 0);
    std::string statePath = home.Path("run/vorbix/clipboard/state");
    // For unit 23 this gives 4 + 368 + 8 = 380, where the poster's process id is followed by its
    // post id, 4 bytes each.
    const off_t posterOffset = 4 + 23 * 16 + 8;  // the counter, 23 records, two ids
    int32_t reused = getpid();
    int state = open(statePath.c_str(), O_RDWR);
    ASSERT_GE(state, 0);
    // Puts this test's own process id in place of the dead child's, so a check that the process is
    // alive would succeed.
    ASSERT_EQ(pwrite(state, &reused, sizeof reused, posterOffset), static_cast<ssize_t>(sizeof reused));

    // Keeps the wait short should the post be taken for a live one; the state read back below
    // tells that case from a dropped post, as the clip's text would be the same in both.
    Testing_SetClipPostTimeout(100);
    EXPECT_EQ(Unit(23).ReadClip(), "the clip before");
    // Starts at -1 so that the zeros expected below can only come from the file.
    int32_t poster[2] = {-1, -1};  // process and post id
    ASSERT_EQ(pread(state, poster, sizeof poster, posterOffset), static_cast<ssize_t>(sizeof poster));
    close(state);
    EXPECT_EQ(poster[0], 0) << "the stale post is dropped, not waited on";
    EXPECT_EQ(poster[1], 0);
}

// Writers store clips whose bytes are their own ids while a reader reads:
// every read's id must name the clip whose bytes it returned.
TEST_F(ClipboardDevice, AReadsIdNamesTheClipItsBytesCameFrom)
{
    std::atomic<bool> reading{true};
    auto storeOwnId = [](Unit& writer) {
        writer.request->io_Offset = 0;
        writer.request->io_ClipID = 0;
        // The id is known only after a first write, so one byte is written to get it and then
        // overwritten: for id 17 the clip goes from ? to 17.
        writer.Write("?");
        writer.WriteAt(0, std::to_string(writer.request->io_ClipID));
        writer.Run(CMD_UPDATE);
    };
    auto keepStoring = [&] {
        // Each thread opens its own Unit, because a request can carry one command at a time.
        Unit writer(30);
        while (reading)
            storeOwnId(writer);
    };
    Unit reader(30);
    // Stores one clip before the threads start, so that the first read already finds an id with
    // matching bytes.
    storeOwnId(reader);
    std::thread first(keepStoring), second(keepStoring);
    int mismatches = 0;
    for (int read = 0; read < 3000; ++read) {
        // 16 bytes hold the longest positive 32-bit id, 2147483647, which has 10 digits, so one
        // command returns the whole clip.
        char head[16] = {};
        reader.request->io_Offset = 0;
        reader.request->io_ClipID = 0;
        reader.Run(CMD_READ, head, sizeof head);
        if (Bytes(head, reader.request->io_Actual) != std::to_string(reader.request->io_ClipID))
            ++mismatches;
        // Reads on to the end so that this read is finished before the next one starts.
        reader.ReadRest(16);
    }
    // Must come before the joins, as the writers loop for as long as it is true.
    reading = false;
    first.join();
    second.join();
    EXPECT_EQ(mismatches, 0);
}

TEST_F(ClipboardDevice, UpdatesWithoutAWriteAndRepeatedUpdates)
{
    Unit unit(5);
    unit.Store("kept");
    EXPECT_EQ(unit.Run(CMD_UPDATE), 0) << "a second update of the published clip";
    EXPECT_EQ(FileOf(5), "kept");

    // The id 0 turns the next update into one of a new clip, where the update before it repeated
    // that of the published clip.
    unit.request->io_ClipID = 0;
    EXPECT_EQ(unit.Run(CMD_UPDATE), 0) << "an update of a new clip with nothing written";
    EXPECT_TRUE(fs::is_regular_file(ClipDirectory() + "/5")) << "an empty clip keeps an empty unit file";
    EXPECT_EQ(FileOf(5), "");
    EXPECT_EQ(Unit(5).ReadClip(), "");
}

TEST_F(ClipboardDevice, IdsAreSharedAndOrdered)
{
    // Two openers of unit 11 show what is shared within a unit, and unit 12 shows what is shared
    // between units.
    Unit a(11), b(11), other(12);
    a.Store("a");
    LONG first = a.request->io_ClipID;
    EXPECT_GT(first, 0);
    EXPECT_EQ(b.Id(CBD_CURRENTREADID), first);
    EXPECT_EQ(b.Id(CBD_CURRENTWRITEID), first);

    other.Store("elsewhere");
    EXPECT_GT(other.request->io_ClipID, first) << "one counter for all units";
    EXPECT_EQ(b.Id(CBD_CURRENTWRITEID), first) << "but the current ids are per unit";

    b.request->io_ClipID = 0;
    b.WriteAt(0, "b, not yet updated");
    // The id is given out at the first write. From then on the unit's write id is the new one,
    // while its read id stays at the old clip until the update.
    LONG second = b.request->io_ClipID;
    EXPECT_GT(second, other.request->io_ClipID);
    EXPECT_EQ(a.Id(CBD_CURRENTWRITEID), second);
    EXPECT_EQ(a.Id(CBD_CURRENTREADID), first);
    b.Run(CMD_UPDATE);
    EXPECT_EQ(a.Id(CBD_CURRENTREADID), second);

    a.request->io_Offset = 0;
    a.request->io_ClipID = 0;
    char byte;
    a.Run(CMD_READ, &byte, 1);
    EXPECT_EQ(a.request->io_ClipID, second) << "a read carries the id of its clip";

    // The read left the id of the published clip in the request. That clip takes no more writes,
    // so the command fails and reports 0 bytes written.
    EXPECT_EQ(a.WriteAt(0, "stale"), CBERR_OBSOLETEID) << "writing with an id of no write in progress";
    EXPECT_EQ(a.request->io_Actual, 0u);
}

TEST_F(ClipboardDevice, FailingStorageFailsTheUpdateAndKeepsTheOldClip)
{
    Unit(2).Store("safe");
    // Switched on after the safe clip is stored and off again before the file is checked, so that
    // only the large clip meets the failure.
    Testing_FailClipStorage(TRUE);
    Unit unit(2);
    BYTE update = unit.Store(Bytes(600000, 'x'));
    EXPECT_LT(update, 0) << "a negative error, which callers count as a failure";
    Testing_FailClipStorage(FALSE);
    EXPECT_EQ(FileOf(2), "safe");
}

TEST_F(ClipboardDevice, RecordsTheCommandsItRuns)
{
    Testing_RecordClipCommands(TRUE);
    Unit unit(4);
    unit.Store("abc");
    // Recording stops before the record is looked at. Store runs one write and one update, so two
    // entries also show that opening the unit adds none.
    Testing_RecordClipCommands(FALSE);
    std::vector<Testing_ClipCommand> commands = Testing_ClipCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].command, CMD_WRITE);
    EXPECT_EQ(commands[0].length, 3u);
    EXPECT_EQ(commands[0].unit, 4u);
    EXPECT_EQ(commands[1].command, CMD_UPDATE);
}

// A poster on a task of its own: posts, waits for the satisfy message and
// writes the clip with the post's id.
struct Poster {
    ULONG unit;
    Bytes text;
    LONG postId = 0;
    LONG satisfiedId = 0;
    // Set after postId is stored, so a thread that sees it true may read postId as well;
    // satisfiedId is ready only once the task is joined.
    std::atomic<bool> posted{false};
};

void Post(APTR data)
{
    auto* poster = static_cast<Poster*>(data);
    MsgPort* satisfy = CreateMsgPort();
    {
        Unit unit(poster->unit);
        unit.request->io_ClipID = 0;
        unit.Run(CBD_POST, satisfy);
        poster->postId = unit.request->io_ClipID;
        poster->posted = true;
        // mp_SigBit is the number of a signal, while Wait takes a mask, hence the shift.
        Wait(1UL << satisfy->mp_SigBit);
        auto* message = reinterpret_cast<SatisfyMsg*>(GetMsg(satisfy));
        // -1 stands for a wake-up without a message and can not equal a post's id, so the test
        // comparing the two fails.
        poster->satisfiedId = message ? message->sm_ClipID : -1;
        unit.request->io_Offset = 0;
        // Writing under the post's id makes this the clip that was promised, instead of starting a
        // new one as 0 would.
        unit.request->io_ClipID = poster->postId;
        unit.Write(poster->text);
        unit.Run(CMD_UPDATE);
    }
    // The inner scope has closed the unit by now, so the port goes after the device that was given
    // it.
    DeleteMsgPort(satisfy);
}

TEST_F(ClipboardDevice, APostIsAnsweredByAReaderInAnotherTask)
{
    Unit(20).Store("before the post");
    Poster poster{20, "posted text"};
    Task* task = CreateTask("poster", Post, &poster);
    // Without this wait the reader could run before the post exists and find the old clip.
    while (!poster.posted)
        std::this_thread::yield();
    // A post counts as the current clip before its text is written, and asking for the id does not
    // yet call for the text.
    EXPECT_EQ(Unit(20).Id(CBD_CURRENTREADID), poster.postId);
    EXPECT_EQ(Unit(20).ReadClip(), "posted text");
    // The join comes before satisfiedId is read and before poster, which the task still uses, goes
    // out of scope.
    JoinTask(task);
    EXPECT_EQ(poster.satisfiedId, poster.postId);
}

TEST_F(ClipboardDevice, APostIsAnsweredByAReaderInAnotherProcess)
{
    Unit(21).Store("before the post");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Forked before the poster's task is created, since a fork carries over the calling thread
    // only.
    pid_t child = fork();
    if (child == 0) {
        Poster poster{21, "posted from another process"};
        Task* task = CreateTask("poster", Post, &poster);
        while (!poster.posted)
            std::this_thread::yield();
        char byte = 1;
        // The child's posted flag is in its own memory, so a byte through the pipe tells the
        // parent that the post is made.
        [[maybe_unused]] ssize_t written = write(ready[1], &byte, 1);
        JoinTask(task);
        // The exit code carries the child's comparison of the ids to the parent, which checks it
        // after waitpid.
        _exit(poster.satisfiedId == poster.postId ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(Unit(21).ReadClip(), "posted from another process");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(ClipboardDevice, AReaderDoesNotWaitForeverOnAPosterThatNeverWrites)
{
    Unit(22).Store("the clip before");
    Testing_SetClipPostTimeout(50);
    MsgPort* satisfy = CreateMsgPort();
    {
        Unit silent(22);
        // Posts from this very thread, which then goes on to read, so nobody answers and the
        // reader has to fall back on the old clip after the timeout.
        silent.Run(CBD_POST, satisfy);
        EXPECT_EQ(Unit(22).ReadClip(), "the clip before") << "a live poster that does not answer";
        // The message shows that the reader did ask the poster before it gave up.
        EXPECT_NE(GetMsg(satisfy), nullptr) << "it was asked";
    }
    DeleteMsgPort(satisfy);
    // So long a timeout means that the read below can finish soon only by noticing that the poster
    // is dead, not by waiting it out.
    Testing_SetClipPostTimeout(600000);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        MsgPort* satisfy = CreateMsgPort();
        Unit dying(22);
        dying.Run(CBD_POST, satisfy);
        char byte = 1;
        [[maybe_unused]] ssize_t written = write(ready[1], &byte, 1);
        _exit(0);  // gone without writing or withdrawing the post
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // Reaps the child before the read, so that its process is gone and not merely about to exit.
    waitpid(child, nullptr, 0);
    EXPECT_EQ(Unit(22).ReadClip(), "the clip before") << "a poster that died";
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
