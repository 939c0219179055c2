// Where the clips of the units lie and how they are read and written: a read
// keeps the clip file it opened, so it sees the clip as it was when it began;
// a write fills a staging file that replaces the unit's file by an atomic
// rename when the clip is complete. Both buffer, so that small commands cost
// a copy and no system call.
#pragma once

#include "host/files.h"
#include "platform/types.h"

#include <memory>
#include <optional>
#include <string>

namespace platform::clip {

using host::FileDescriptor;

// The clip directory and the private directory clips are staged in. Staging
// files live outside the clip directory, where every file counts as a clip,
// but on the same file system, so that the final rename is atomic: in our
// data directory, or, when that lies on another file system, in a private
// directory of ours inside the clip directory. The clip directory is used as
// it is; the staging directory must be ours alone.
struct ClipPlaces {
    std::string clipDirectory;
    std::string stagingDirectory;
    bool stagingInClipDirectory = false;
    // The staging directory as checked, open, for the staging files.
    std::shared_ptr<const FileDescriptor> staging;

    // Also removes the staging files of writers that died, under the shared
    // lock of sharedDirectory, after any move they left unfinished is done.
    static std::optional<ClipPlaces> For(const std::string& clipDirectory, const std::string& sharedDirectory);
    std::string clipPath(ULONG unit) const;
    // A name for a new staging file of the unit, never used before by this
    // process; the sweep knows its writer by it.
    std::string stagingName(ULONG unit) const;
};

// One read of a clip.
class ClipReader {
public:
    // Opens the unit's clip; a unit without a file reads as empty, one whose
    // file is no regular file (a FIFO, a socket) fails without waiting.
    static std::optional<ClipReader> Open(const std::string& path);
    // Copies up to length bytes from offset into data (null: skips them);
    // the count, 0 at the end, -1 on a host error.
    int64_t read(void* data, uint64_t length, uint64_t offset);

private:
    FileDescriptor file;
    uint64_t size = 0;
    std::unique_ptr<unsigned char[]> buffer;
    uint64_t bufferStart = 0;
    size_t bufferFill = 0;
};

// One clip being written.
class ClipWriter {
public:
    ClipWriter() = default;
    ClipWriter(ClipWriter&&) = default;
    ClipWriter& operator=(ClipWriter&&) = default;
    ~ClipWriter();

    static std::optional<ClipWriter> Begin(const ClipPlaces& places, ULONG unit, LONG id);
    LONG id() const { return clipId; }
    // Stores length bytes at offset; holes read as zero. False on a host error.
    bool write(const void* data, uint64_t length, uint64_t offset);
    // Reads back up to length written bytes at offset: the count, 0 past
    // the end, -1 on a host error.
    int64_t read(void* data, uint64_t length, uint64_t offset);
    // Cuts the written bytes to length. False on a host error.
    bool cut(uint64_t length);
    // Makes the written bytes the unit's clip; an empty clip leaves an empty
    // file, so that nothing the unit's file held disappears.
    // False (the unit unchanged) when any write failed.
    bool publish(const std::string& clipPath);
    // Puts every written byte into the staging file; false when any write
    // failed, so that nothing is published.
    bool finish();
    // The finished staging file, where a move of the history takes it from.
    std::string stagedPath() const;
    // Whether the finished clip has the same bytes as the clip file at path.
    bool sameAs(const std::string& clipPath) const;

private:
    bool flush();
    void discard();

    std::shared_ptr<const FileDescriptor> stagingDirectory;  // outlives the staged file
    std::string stagingPath;
    std::optional<host::StagedFile> staged;
    LONG clipId = 0;
    bool failed = false;
    std::unique_ptr<unsigned char[]> buffer;
    uint64_t bufferStart = 0;
    size_t bufferFill = 0;
};

// Makes the device's writes fail, for tests.
void SetStorageFailing(bool failing);

}  // namespace platform::clip
