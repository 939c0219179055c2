// Every label, button and requester text of every catalog fits the gadget
// or window that shows it, measured with FLTK in the font the program uses
// (Helvetica 13) on an X server; skipped without one.
#include "Vorbix.h"
#include "VorbixCatalog.h"
#include "VorbixReq.h"
#include "VorbixWindow.h"

#include <platform/testing.h>

#include "support/TextMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What a button's frame and a window's border take of their width, each
// side: a text must keep this far from the edges.
constexpr int Inset = 4;

fs::path ShareDirectory()
{
    const char* binary = std::getenv("VORBIX_BINARY_DIR");
    return fs::path(binary ? binary : ".") / "share" / "vorbix";
}

// The built catalogs by language, "english" (no catalog) first.
std::vector<std::string> Languages()
{
    std::vector<std::string> languages;
    for (const auto& entry : fs::directory_iterator(ShareDirectory() / "Catalogs"))
        if (fs::exists(entry.path() / "Vorbix.catalog"))
            languages.push_back(entry.path().filename().string());
    std::sort(languages.begin(), languages.end());
    languages.insert(languages.begin(), "english");
    return languages;
}

// A text as drawn: the underscore that marks a key letter is not shown.
std::string Shown(std::string text)
{
    if (const std::size_t mark = text.find('_'); mark != std::string::npos)
        text.erase(mark, 1);
    return text;
}

// One place a text is shown: its catalog id and the width it has there.
struct Place {
    const char* what;
    LONG id;
    int room;
};

// A label centred over its gadget may spread past the gadget's edges as far
// as the nearest neighbour on either side.
int CentredRoom(const NewGadget& gadget, int leftBound, int rightBound)
{
    const int centre = gadget.ng_LeftEdge + gadget.ng_Width / 2;
    return 2 * std::min(centre - leftBound, rightBound - centre);
}

int ButtonRoom(const NewGadget& gadget) { return gadget.ng_Width - 2 * Inset; }

std::vector<Place> MainWindowPlaces()
{
    const NewGadget* g = DBCNGad;
    const int clipListRight = g[DBC_ClipList].ng_LeftEdge + g[DBC_ClipList].ng_Width;
    const int buttonsLeft = g[DBC_ViewClip].ng_LeftEdge;
    const int toolTypesLeft = g[DBC_ToolTypes].ng_LeftEdge;
    const int numberLeft = g[DBC_ClipNumber].ng_LeftEdge;
    const int typeRight = g[DBC_ClipType].ng_LeftEdge + g[DBC_ClipType].ng_Width;
    const int between = (typeRight + numberLeft) / 2;
    return {
        {"View Clip button", MSG_GAD_VIEWCLIP, ButtonRoom(g[DBC_ViewClip])},
        {"Make Clip button", MSG_GAD_MAKECLIP, ButtonRoom(g[DBC_MakeClip])},
        {"Delete Clip button", MSG_GAD_DELETE, ButtonRoom(g[DBC_Delete])},
        {"Update button", MSG_GAD_UPDATE, ButtonRoom(g[DBC_Update])},
        {"clip list label", MSG_GAD_CLIPLIST, CentredRoom(g[DBC_ClipList], 0, buttonsLeft)},
        {"tool types label", MSG_GAD_TOOLTYPES, CentredRoom(g[DBC_ToolTypes], toolTypesLeft, DBCWidth)},
        {"clip size label", MSG_GAD_CLIPSIZE, CentredRoom(g[DBC_ClipSize], clipListRight, toolTypesLeft)},
        {"clip type label", MSG_GAD_CLIPTYPE, CentredRoom(g[DBC_ClipType], clipListRight, between)},
        {"clip number label", MSG_GAD_CLIPNUMBER, CentredRoom(g[DBC_ClipNumber], between, toolTypesLeft)},
        {"status label", MSG_GAD_STATUS, g[DBC_Status].ng_Width},
        {"status line", MSG_WAITING, g[DBC_Status].ng_Width - 2 * Inset},
    };
}

std::vector<Place> ClipRequesterPlaces()
{
    const NewGadget* g = CRNGad;
    const int fieldRight = g[CR_ClipNumber].ng_LeftEdge + g[CR_ClipNumber].ng_Width;
    return {
        {"first line", MSG_CLIPREQ_LINE1, CRWidth - Inset - CRIT[0].LeftEdge},
        {"second line", MSG_CLIPREQ_LINE2, CRWidth - Inset - CRIT[1].LeftEdge},
        {"number label", MSG_CLIPREQ_NUMBER, CentredRoom(g[CR_ClipNumber], 0, g[CR_Current].ng_LeftEdge)},
        {"current label", MSG_CLIPREQ_CURRENT, CentredRoom(g[CR_Current], fieldRight, CRWidth)},
        {"okay button", MSG_CLIPREQ_OKAY, ButtonRoom(g[CR_Okay])},
        {"cancel button", MSG_CLIPREQ_CANCEL, ButtonRoom(g[CR_Cancel])},
    };
}

class TranslationsFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!textmeasure::OpenDisplay())
            GTEST_SKIP() << "no X server to measure with";
        Testing_SetAssign("LOCALE", ShareDirectory().c_str());
    }
    void TearDown() override
    {
        CloseCatalog(catalog);
        catalog = nullptr;
        Testing_ResetDos();
    }

    // Every place's text in every language, with what does not fit listed.
    static void ExpectAllFit(const std::vector<Place>& places)
    {
        for (const std::string& language : Languages()) {
            CloseCatalog(catalog);
            catalog = language == "english"
                          ? nullptr
                          : OpenCatalog(nullptr, "Vorbix.catalog", OC_Language, language.c_str(), TAG_DONE);
            ASSERT_EQ(catalog != nullptr, language != "english") << language;
            for (const Place& place : places) {
                const std::string text = Shown(CMsg(place.id, BuiltInMsg(place.id)));
                EXPECT_LE(textmeasure::Width(text), place.room)
                    << language << ", " << place.what << ": \"" << text << "\"";
            }
        }
    }
};

TEST_F(TranslationsFit, MainWindowLabelsAndButtons) { ExpectAllFit(MainWindowPlaces()); }

TEST_F(TranslationsFit, ClipNumberRequesterTexts) { ExpectAllFit(ClipRequesterPlaces()); }

}  // namespace
