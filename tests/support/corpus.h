// The files made by other programs that the tests read, kept in tests/corpus
// (see its MANIFEST.tsv for where each comes from and its licence). CTest
// points VORBIX_CORPUS_DIR there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The corpus folder, or an empty path when the variable is not set.
inline std::filesystem::path CorpusDirectory()
{
    const char* directory = std::getenv("VORBIX_CORPUS_DIR");
    return directory ? std::filesystem::path(directory) : std::filesystem::path();
}

// The path of one corpus file, relative to the corpus folder.
inline std::filesystem::path CorpusFile(const std::string& relative) { return CorpusDirectory() / relative; }

// Ends the current test with a failure naming the file when the corpus or one
// of its files is missing, so that a test never goes on with nothing to read.
#define REQUIRE_CORPUS_FILE(relative)                                                                                  \
    do {                                                                                                               \
        if (CorpusDirectory().empty())                                                                                 \
            FAIL() << "VORBIX_CORPUS_DIR is not set; run the tests through CTest";                                     \
        if (!std::filesystem::exists(CorpusFile(relative)))                                                            \
            FAIL() << "the test corpus file " << CorpusFile(relative) << " is missing";                                \
    } while (false)
