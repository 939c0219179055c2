// catalogs/Vorbix.cd describes exactly the messages the programs carry
// (the window's and the picker's): the same ids with the same built-in
// texts, byte for byte.
#include "CatalogSource.h"
#include "PickMessages.h"
#include "VorbixCatalog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// A file that cannot be opened reads as empty, which then fails the checks for ids that have a
// built-in text.
std::string ReadDescription()
{
    const char* source = std::getenv("VORBIX_TEST_SOURCE_DIR");
    std::ifstream file(std::filesystem::path(source ? source : "..") / "catalogs" / "Vorbix.cd", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(VorbixDescription, MatchesTheBuiltInTexts)
{
    const catcomp::Description description = catcomp::ParseDescription(ReadDescription());
    EXPECT_TRUE(description.diagnostics.empty());
    std::set<LONG> described;
    // The window's text is taken first and the picker's only where the window has none; null means
    // neither has one.
    const auto builtIn = [](LONG id) { return BuiltInMsg(id) ? BuiltInMsg(id) : pick::BuiltInMessage(id); };
    for (const catcomp::Message& message : description.messages) {
        described.insert(message.id);
        // Fatal, as the comparison below must not be given a null pointer.
        ASSERT_NE(builtIn(message.id), nullptr) << message.identifier;
        EXPECT_EQ(message.text, builtIn(message.id)) << message.identifier;
    }
    // The other direction: an id is described exactly when it has a built-in text, so gaps in the
    // numbering must be gaps in the description. MSG_COUNT lies outside its range, LastPickMessage
    // inside.
    for (LONG id = 0; id < MSG_COUNT; ++id)
        EXPECT_EQ(described.count(id) == 1, BuiltInMsg(id) != nullptr) << id;
    for (LONG id = pick::FirstPickMessage; id <= pick::LastPickMessage; ++id)
        EXPECT_EQ(described.count(id) == 1, pick::BuiltInMessage(id) != nullptr) << id;
}

}  // namespace
