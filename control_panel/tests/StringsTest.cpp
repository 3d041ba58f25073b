/*
 * Checks that the control panel's string table is found through the program's own module, and that
 * every entry reads back exactly as written. It also checks that the texts the driver client keeps
 * for its codes match the table. Loaded turns a LoadString call into a std::string, so each check
 * compares the table's text with the expected value.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "control_panel/res/Resource.h"
#include "control_panel/res/Strings.h"
#include "driver_client/KivDriverDefs.h"

namespace
{

std::string Loaded(win::UINT id)
{
    char buffer[512] = {};
    int length = win::LoadString(KivCplResourceModule(), id, buffer, sizeof(buffer));
    // LoadString gives the number of characters copied, or 0 when the id has no string. A result
    // below 1 becomes an empty string, so a missing id compares equal to "".
    return std::string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

TEST(StringsTest, TheTableIsRegisteredWithTheProgramsModule)
{
    ASSERT_NE(nullptr, KivCplResourceModule());
    EXPECT_EQ(KivCplResourceModule(), win::GetModuleHandle(KIV_CPL_MODULE_NAME));
    EXPECT_EQ("Ostrand 1394 Driver Control Panel", Loaded(IDS_PANEL_TITLE));
    EXPECT_EQ("KIV_CPL", Loaded(AFX_IDS_APP_TITLE));
    EXPECT_EQ("Hide the control panel.\nHide", Loaded(ID_FILE_HIDE));
    EXPECT_EQ("\xB5s", Loaded(IDS_MICROSECONDS));
    EXPECT_EQ("Use Up and Down buttons to change device ranking and press Apply to store settings.\n"
              "Device ranking defines the order of channels shown in ASIO hosts.",
              Loaded(IDS_RANKING_HINT));
    // Every entry loads as written.
    for (const win::StringResource& entry : KivCplStrings())
    {
        // Tags any failure with the entry's id, so the entry that differs is named.
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(std::string(entry.text), Loaded(entry.id));
    }
    // An id absent from the table must load as nothing rather than as a neighbouring entry.
    EXPECT_EQ("", Loaded(61209));
}

TEST(StringsTest, IdsAreUniqueAndInOrder)
{
    // Starting at 0 and requiring strictly greater ids rejects a duplicate, an id out of order and
    // an id of 0.
    win::UINT previous = 0;
    for (const win::StringResource& entry : KivCplStrings())
    {
        EXPECT_LT(previous, entry.id);
        previous = entry.id;
    }
}

// The driver client carries the same texts for its codes; the two must not drift apart.
TEST(StringsTest, DriverCodeTextsAgreeWithTheTable)
{
    for (const KivErrorText& entry : KIV_PLUG_ERROR_TEXTS)
    {
        EXPECT_EQ(std::string(entry.Text), Loaded(entry.StringId));
    }
    EXPECT_EQ(std::string(KIV_DEVICE_IN_USE_TEXT.Text), Loaded(KIV_DEVICE_IN_USE_TEXT.StringId));

    // Pairs each synch mode with the id its text must match, so one loop covers every listed mode.
    const std::pair<win::DWORD, win::UINT> synchTypes[] = {
        {SynchModeType_Unspecified, IDS_SYNCH_UNSPECIFIED},
        {SynchModeType_CSP, IDS_SYNCH_CSP},
        {SynchModeType_SYT_2, IDS_SYNCH_SYT_2},
        {SynchModeType_SYT_3, IDS_SYNCH_SYT_3},
        {SynchModeType_DigitalInput, IDS_SYNCH_DIGITAL_INPUT},
        {SynchModeType_ExternalClock, IDS_SYNCH_EXTERNAL_CLOCK},
        {SynchModeType_Internal, IDS_SYNCH_INTERNAL}};
    for (const auto& [type, id] : synchTypes)
    {
        EXPECT_EQ(std::string(SynchModeTypeText(type)), Loaded(id));
    }
    EXPECT_EQ(std::string(DomainSynchModeText(DomainSynch_Internal)), Loaded(IDS_DOMAIN_INTERNAL));
    EXPECT_EQ(std::string(DomainSynchModeText(DomainSynch_External)), Loaded(IDS_DOMAIN_EXTERNAL));
    EXPECT_EQ(std::string(PlugStateText(PlugState_Connected)), Loaded(IDS_PLUG_CONNECTED));
    EXPECT_EQ(std::string(PlugStateText(PlugState_ConnectFailed)), Loaded(IDS_PLUG_CONNECT_FAILED));
}

} // namespace
