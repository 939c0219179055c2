// The journal of a move between units: the count of renames done (a fixed
// width number, rewritten in place after each rename), then the plan's fields
// each ended by a NUL byte, then an end mark, so that a journal cut short
// while it was written (no rename done yet) is recognised and dropped.
#include "clipboard/unit_moves.h"

#include "host/files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::clip {
namespace {

constexpr size_t ProgressWidth = 10;
const char* const EndMark = "end";

std::atomic<unsigned> interruptAfter{0};

std::string JournalPath(const LockedState& shared) { return shared.directory() + "/moves"; }

bool Exists(const std::string& path)
{
    struct stat status;
    return !path.empty() && lstat(path.c_str(), &status) == 0;
}

std::string ProgressText(size_t done)
{
    std::string text = std::to_string(done);
    return std::string(ProgressWidth - std::min(text.size(), ProgressWidth), '0') + text + "\n";
}

std::string JournalText(const UnitMovePlan& plan)
{
    std::string text = ProgressText(0);
    const auto field = [&](const std::string& value) {
        text += value;
        text += '\0';
    };
    field(plan.incoming);
    field(plan.discard);
    std::string units;
    for (ULONG unit : plan.units)
        units += std::to_string(unit) + " ";
    field(units);
    field(std::to_string(plan.freshUnit));
    field(std::to_string(plan.moves.size()));
    for (const UnitMove& move : plan.moves) {
        field(move.from);
        field(move.to);
    }
    field(EndMark);
    return text;
}

struct Journal {
    UnitMovePlan plan;
    size_t done = 0;
};

std::optional<Journal> ReadJournal(const std::string& path)
{
    host::FileDescriptor file = host::OpenRegularFile(path);
    if (!file)
        return std::nullopt;
    std::string text;
    char block[4096];
    for (uint64_t offset = 0;;) {
        std::optional<size_t> got = host::ReadAllAt(file.Get(), block, sizeof block, offset);
        if (!got || *got == 0)
            break;
        text.append(block, *got);
        offset += *got;
    }
    if (text.size() < ProgressWidth + 1)
        return Journal{};
    Journal journal;
    journal.done = std::strtoull(text.substr(0, ProgressWidth).c_str(), nullptr, 10);
    std::vector<std::string> fields;
    for (size_t start = ProgressWidth + 1; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            break;
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() < 6 || fields.back() != EndMark)
        return Journal{};
    UnitMovePlan& plan = journal.plan;
    plan.incoming = fields[0];
    plan.discard = fields[1];
    std::istringstream units(fields[2]);
    for (ULONG unit; units >> unit;)
        plan.units.push_back(unit);
    plan.freshUnit = static_cast<LONG>(std::strtol(fields[3].c_str(), nullptr, 10));
    const size_t count = std::strtoull(fields[4].c_str(), nullptr, 10);
    if (fields.size() != 6 + 2 * count)
        return Journal{};
    for (size_t move = 0; move < count; ++move)
        plan.moves.push_back({fields[5 + 2 * move], fields[6 + 2 * move]});
    return journal;
}

// One rename of the plan. A source without a file is an empty unit: there
// is nothing to move.
bool Rename(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 || errno == ENOENT;
}

// A rename that may have been done already: its target held no file before.
void Redo(const UnitMove& move)
{
    if (!Exists(move.to))
        (void)Rename(move.from, move.to);
}

void Undo(const UnitMove& move)
{
    if (Exists(move.to) && !Exists(move.from))
        (void)Rename(move.to, move.from);
}

// The units' new ids once their files are in their final places.
void Renumber(LockedState& shared, const UnitMovePlan& plan)
{
    for (ULONG unit : plan.units) {
        UnitRecord record = shared.unit(unit);
        record.clipId = record.writeId = shared.newId();
        record.postId = 0;
        record.postProcess = 0;
        record.postStarted = 0;
        record.moved = static_cast<LONG>(unit) != plan.freshUnit;
        shared.setUnit(unit, record);
    }
}

void RemoveFile(const std::string& path)
{
    if (!path.empty())
        unlink(path.c_str());
}

}  // namespace

bool MoveUnits(LockedState& shared, const UnitMovePlan& plan)
{
    if (!shared.usable())
        return false;
    const std::string journalPath = JournalPath(shared);
    host::FileDescriptor journal = host::OpenPrivateFile(journalPath, O_RDWR | O_CREAT | O_TRUNC);
    const std::string text = JournalText(plan);
    if (!journal || !host::WriteAllAt(journal.Get(), text.data(), text.size(), 0)) {
        RemoveFile(journalPath);
        return false;
    }
    for (size_t done = 0; done < plan.moves.size(); ++done) {
        if (!Rename(plan.moves[done].from, plan.moves[done].to)) {
            for (size_t back = done; back-- > 0;)
                Undo(plan.moves[back]);
            RemoveFile(journalPath);
            return false;
        }
        const std::string progress = ProgressText(done + 1);
        (void)host::WriteAllAt(journal.Get(), progress.data(), ProgressWidth, 0);
        if (interruptAfter != 0 && done + 1 == interruptAfter)
            kill(getpid(), SIGKILL);
    }
    RemoveFile(plan.discard);
    RemoveFile(journalPath);
    Renumber(shared, plan);
    return true;
}

void FinishUnitMoves(LockedState& shared)
{
    const std::string journalPath = JournalPath(shared);
    std::optional<Journal> journal = ReadJournal(journalPath);
    if (!journal)
        return;
    const UnitMovePlan& plan = journal->plan;
    if (plan.moves.empty()) {
        RemoveFile(journalPath);
        return;
    }
    // The last rename brings the incoming clip; its target held no file
    // before it, so a file there says it was done.
    const bool lastDone =
        journal->done >= plan.moves.size() || (journal->done + 1 == plan.moves.size() && Exists(plan.moves.back().to));
    const bool complete = plan.incoming.empty() || Exists(plan.incoming) || lastDone;
    if (complete) {
        for (size_t move = std::min(journal->done, plan.moves.size()); move < plan.moves.size(); ++move)
            Redo(plan.moves[move]);
        RemoveFile(plan.discard);
    } else {
        for (size_t move = std::min(journal->done + 1, plan.moves.size()); move-- > 0;)
            Undo(plan.moves[move]);
        RemoveFile(plan.incoming);
    }
    RemoveFile(journalPath);
    Renumber(shared, plan);
}

void InterruptUnitMovesAfter(unsigned renames) { interruptAfter = renames; }

}  // namespace platform::clip
