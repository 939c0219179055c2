// Files, locks, directory listing, the current directory and the program's
// name and directory, on a scratch home.
#include "dos_environment.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

class DosFiles : public ::testing::Test {
protected:
    // Sets only the name. The directory behind it is not made here, so a test that uses Scratch:
    // creates work first.
    void SetUp() override { Testing_SetAssign("Scratch", home.Path("work").c_str()); }

    // Writes text into a new file through dos; false when any step fails.
    static bool WriteText(const char* name, const std::string& text)
    {
        // MODE_NEWFILE creates the file or empties an existing one, so the text is the whole
        // content afterwards.
        BPTR file = Open(name, MODE_NEWFILE);
        if (!file)
            return false;
        LONG written = Write(file, text.data(), static_cast<LONG>(text.size()));
        // Close stands first so that the handle is given back after a short write too; a failed
        // Close counts as a failed write.
        return Close(file) && written == static_cast<LONG>(text.size());
    }

    dostest::ScratchHome home;
};

TEST_F(DosFiles, ModesCreateTruncateAndKeep)
{
    std::filesystem::create_directories(home.Path("work"));
    EXPECT_EQ(Open("Scratch:f", MODE_OLDFILE), ZERO);
    EXPECT_EQ(IoErr(), ERROR_OBJECT_NOT_FOUND);

    ASSERT_TRUE(WriteText("Scratch:f", "hello world"));
    // MODE_READWRITE keeps the content and starts at the beginning, so one written byte turns
    // "hello" into "Jello" and the length stays 11. The lower-case name shows that assigns are
    // found whatever their case.
    BPTR file = Open("scratch:f", MODE_READWRITE);
    ASSERT_NE(file, ZERO);
    EXPECT_EQ(Write(file, "J", 1), 1);
    ASSERT_TRUE(Close(file));

    // Zeroed and longer than the 11 bytes read, so the text is terminated for the string
    // comparison.
    char buffer[32] = {};
    file = Open("Scratch:f", MODE_OLDFILE);
    ASSERT_NE(file, ZERO);
    EXPECT_EQ(Read(file, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "Jello world");
    EXPECT_EQ(Read(file, buffer, sizeof buffer), 0) << "the end reads as 0 bytes";
    Close(file);

    ASSERT_TRUE(WriteText("Scratch:f", "x"));
    EXPECT_EQ(std::filesystem::file_size(home.Path("work/f")), 1u) << "MODE_NEWFILE empties the file";
}

// Seek returns the position before the move, or -1 when refused. The steps share one handle and
// each starts where the last ended: after seeking to 4 and reading '4' the position is 5, so 2
// from there returns 5 and reads '7'. Then -3 from the end of ten bytes returns 8 and reads '7'
// again.
TEST_F(DosFiles, SeekReturnsTheOldPositionAndRefusesOutsideTheFile)
{
    std::filesystem::create_directories(home.Path("work"));
    ASSERT_TRUE(WriteText("Scratch:s", "0123456789"));
    BPTR file = Open("Scratch:s", MODE_OLDFILE);
    ASSERT_NE(file, ZERO);
    struct Step {
        LONG position;
        LONG mode;
        LONG result;
        // The byte expected at the new position; 0 means that nothing is read, which leaves the
        // position as the seek left it.
        char next;
    } steps[] = {
        {4, OFFSET_BEGINNING, 0, '4'}, {2, OFFSET_CURRENT, 5, '7'}, {-3, OFFSET_END, 8, '7'},
        {0, OFFSET_END, 8, 0},         {1, OFFSET_END, -1, 0},  // past the end: refused, position kept
        {-1, OFFSET_BEGINNING, -1, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Seek(file, step.position, step.mode), step.result) << step.position << "/" << step.mode;
        char c = 0;
        if (step.next) {
            ASSERT_EQ(Read(file, &c, 1), 1);
            EXPECT_EQ(c, step.next);
        }
    }
    // Left by the last step, a refused seek to before the beginning.
    EXPECT_EQ(IoErr(), ERROR_SEEK_ERROR);
    Close(file);
}

TEST_F(DosFiles, FailuresNameTheirCause)
{
    // The inner directory is what makes Scratch:dir full for the delete case.
    std::filesystem::create_directories(home.Path("work/dir/inner"));
    ASSERT_TRUE(WriteText("Scratch:plain", "x"));
    struct Case {
        const char* what;
        // Returns true when the call succeeded, so each case must return false. For Read, success
        // is 0 or more, as 0 only means the end of the file.
        std::function<bool()> call;
        LONG error;
    } cases[] = {
        {"open on an unknown volume", [] { return Open("NoSuchVolume:x", MODE_NEWFILE) != ZERO; },
         ERROR_OBJECT_NOT_FOUND},
        {"lock on an unknown volume", [] { return Lock("NoSuchVolume:", ACCESS_READ) != ZERO; },
         ERROR_OBJECT_NOT_FOUND},
        {"lock a missing file", [] { return Lock("Scratch:missing", ACCESS_READ) != ZERO; }, ERROR_OBJECT_NOT_FOUND},
        {"open a directory", [] { return Open("Scratch:dir", MODE_OLDFILE) != ZERO; }, ERROR_OBJECT_WRONG_TYPE},
        {"delete a full directory", [] { return DeleteFile("Scratch:dir") != FALSE; }, ERROR_DIRECTORY_NOT_EMPTY},
        {"delete a missing file", [] { return DeleteFile("Scratch:missing") != FALSE; }, ERROR_OBJECT_NOT_FOUND},
        {"read a closed handle", [] { return Read(ZERO, nullptr, 0) >= 0; }, ERROR_INVALID_LOCK},
    };
    for (const Case& c : cases) {
        // Several cases expect the same code. Clearing it first keeps an error left by one case
        // from passing for the error of the next.
        SetIoErr(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(IoErr(), c.error) << c.what;
    }
}

// DeleteFile serves for both kinds; a directory must be empty, as the full one in
// FailuresNameTheirCause is refused.
TEST_F(DosFiles, DeleteFileRemovesFilesAndEmptyDirectories)
{
    std::filesystem::create_directories(home.Path("work/empty"));
    ASSERT_TRUE(WriteText("Scratch:gone", "x"));
    EXPECT_TRUE(DeleteFile("Scratch:gone"));
    EXPECT_TRUE(DeleteFile("Scratch:empty"));
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/gone")));
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/empty")));
}

TEST_F(DosFiles, FilesInVorbixDirectoriesArePrivate)
{
    ASSERT_TRUE(WriteText("T:VorbixTempFile", "secret"));
    ASSERT_TRUE(WriteText("CLIPS:0", "FORM"));
    for (const char* name : {"T:VorbixTempFile", "CLIPS:0"}) {
        // The lock gives the host path behind the dos name, which stat needs, so the test does not
        // depend on where T: and CLIPS: lead.
        BPTR lock = Lock(name, ACCESS_READ);
        ASSERT_NE(lock, ZERO) << name;
        char path[512];
        ASSERT_TRUE(NameFromLock(lock, path, sizeof path));
        UnLock(lock);
        struct stat status;
        ASSERT_EQ(stat(path, &status), 0);
        // The mask leaves only the permission bits: read and write for the owner, nothing for
        // group and others.
        EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(DosFiles, ExamineAndExNextListEveryEntryOnce)
{
    std::filesystem::create_directories(home.Path("work/list/sub"));
    for (const char* name : {"Scratch:list/0", "Scratch:list/17", "Scratch:list/with space"})
        ASSERT_TRUE(WriteText(name, "abc"));
    // Its target does not exist. The listing must report the link itself, since following it would
    // fail or lose the entry.
    std::filesystem::create_symlink(home.Path("work/nowhere"), home.Path("work/list/dangling"));

    BPTR lock = Lock("Scratch:list", ACCESS_READ);
    ASSERT_NE(lock, ZERO);
    auto* fib = static_cast<FileInfoBlock*>(AllocDosObject(DOS_FIB, nullptr));
    ASSERT_NE(fib, nullptr);
    // Examine describes the directory itself and must come before ExNext, which then steps through
    // its entries using the same block. A positive entry type means a directory.
    ASSERT_TRUE(Examine(lock, fib));
    EXPECT_GT(fib->fib_DirEntryType, 0);
    EXPECT_STREQ(fib->fib_FileName, "list");

    std::map<std::string, LONG> types;
    while (ExNext(lock, fib)) {
        // emplace reports false for a name already in the map, so an entry listed twice fails
        // here.
        EXPECT_TRUE(types.emplace(fib->fib_FileName, fib->fib_DirEntryType).second) << fib->fib_FileName;
        if (fib->fib_DirEntryType == ST_FILE) {
            EXPECT_EQ(fib->fib_Size, 3) << fib->fib_FileName;
        }
    }
    // ExNext also returns false on a real error; only this code shows that the listing reached its
    // end.
    EXPECT_EQ(IoErr(), ERROR_NO_MORE_ENTRIES);
    std::map<std::string, LONG> expected = {
        {"0", ST_FILE}, {"17", ST_FILE}, {"with space", ST_FILE}, {"sub", ST_USERDIR}, {"dangling", ST_SOFTLINK}};
    EXPECT_EQ(types, expected);

    FreeDosObject(DOS_FIB, fib);
    UnLock(lock);
}

TEST_F(DosFiles, AllocDosObjectFailsWhenMemoryDoes)
{
    // The simulated shortage has to be switched off again below, or later allocations in this
    // process would be affected too.
    Testing_FailAllocation(1);
    EXPECT_EQ(AllocDosObject(DOS_FIB, nullptr), nullptr);
    EXPECT_EQ(IoErr(), ERROR_NO_FREE_STORE);
    Testing_FailAllocation(0);
}

TEST_F(DosFiles, CurrentDirDecidesWhereRelativePathsGo)
{
    std::filesystem::create_directories(home.Path("work/a/b"));
    BPTR lock = Lock("Scratch:a/b", ACCESS_READ);
    ASSERT_NE(lock, ZERO);
    // Returns the lock that was current before, ZERO at the start. It is kept so that it can be
    // put back before the new lock is released.
    BPTR previous = CurrentDir(lock);
    EXPECT_EQ(previous, ZERO);
    EXPECT_TRUE(WriteText("here", "1"));
    EXPECT_TRUE(WriteText("/up", "2")) << "a leading '/' is a host absolute path";
    // Each empty part between slashes goes up one directory: c, back to b, back to a, so the file
    // lands in work/a. No directory c exists, so the parts are resolved without looking for it.
    EXPECT_TRUE(WriteText("c///up-one", "3"));

    BPTR duplicate = DupLock(lock);
    char path[512];
    ASSERT_TRUE(NameFromLock(duplicate, path, sizeof path));
    EXPECT_EQ(std::string(path), home.Path("work/a/b"));
    // Four bytes cannot hold the path, and the call fails with a reason of its own.
    EXPECT_FALSE(NameFromLock(duplicate, path, 4));
    EXPECT_EQ(IoErr(), ERROR_LINE_TOO_LONG);
    UnLock(duplicate);

    // The lock must stop being the current directory before UnLock, or relative names would depend
    // on a released lock.
    EXPECT_EQ(CurrentDir(previous), lock);
    UnLock(lock);
    EXPECT_TRUE(std::filesystem::exists(home.Path("work/a/b/here")));
    EXPECT_TRUE(std::filesystem::exists(home.Path("work/a/up-one")));
    EXPECT_FALSE(std::filesystem::exists(home.Path("work/a/b/up")));
}

// What counts is the object and not its name: another case, a detour through d/.. and a symbolic
// link all lead to f. Different objects in the same place are still LOCK_SAME_VOLUME.
TEST_F(DosFiles, SameLockKnowsOneObjectByEveryName)
{
    std::filesystem::create_directories(home.Path("work/d"));
    ASSERT_TRUE(WriteText("Scratch:f", "1"));
    ASSERT_TRUE(WriteText("Scratch:g", "2"));
    std::filesystem::create_symlink(home.Path("work/f"), home.Path("work/link"));
    struct Case {
        const char* other;
        LONG relation;
    };
    const Case cases[] = {
        {"Scratch:f", LOCK_SAME},        {"scratch:d/../f", LOCK_SAME},   {"Scratch:link", LOCK_SAME},
        {"Scratch:g", LOCK_SAME_VOLUME}, {"Scratch:d", LOCK_SAME_VOLUME},
    };
    BPTR file = Lock("Scratch:f", ACCESS_READ);
    ASSERT_NE(file, ZERO);
    for (const Case& c : cases) {
        BPTR other = Lock(c.other, ACCESS_READ);
        ASSERT_NE(other, ZERO) << c.other;
        EXPECT_EQ(SameLock(file, other), c.relation) << c.other;
        // Asked both ways round, since the answer must not depend on the order of the locks.
        EXPECT_EQ(SameLock(other, file), c.relation) << c.other;
        UnLock(other);
    }
    // ZERO matches nothing, not even another ZERO.
    EXPECT_EQ(SameLock(file, ZERO), LOCK_DIFFERENT);
    EXPECT_EQ(SameLock(ZERO, ZERO), LOCK_DIFFERENT);
    UnLock(file);
}

TEST_F(DosFiles, ProgramNameAndDirectory)
{
    // Room for seven characters and the terminator. "Vorbix" fits; "AVeryLongName" is cut to its
    // first seven characters, still terminated, and the call returns false.
    char name[8];
    EXPECT_FALSE(GetProgramName(name, sizeof name)) << "no name set yet";

    SetupProgramFromArgument("/opt/build/vorbix/Vorbix");
    EXPECT_TRUE(GetProgramName(name, sizeof name));
    EXPECT_STREQ(name, "Vorbix");
    SetProgramName("AVeryLongName");
    EXPECT_FALSE(GetProgramName(name, sizeof name));
    EXPECT_STREQ(name, "AVeryLo") << "cut to the buffer";

    BPTR directory = GetProgramDir();
    ASSERT_NE(directory, ZERO);
    char path[512];
    ASSERT_TRUE(NameFromLock(directory, path, sizeof path));
    // The program's directory is the configuration directory in the home, not the one in the
    // argument given above.
    EXPECT_EQ(std::string(path), home.Path("home/.config/vorbix"));
    EXPECT_EQ(GetProgramDir(), directory) << "one lock, owned by dos";

    // An assign for PROGDIR takes precedence even after the directory has been asked for once. The
    // directory is created before the next GetProgramDir, which has to lock it.
    Testing_SetAssign("PROGDIR", home.Path("elsewhere").c_str());
    std::filesystem::create_directories(home.Path("elsewhere"));
    ASSERT_TRUE(NameFromLock(GetProgramDir(), path, sizeof path));
    EXPECT_EQ(std::string(path), home.Path("elsewhere"));
}

}  // namespace
