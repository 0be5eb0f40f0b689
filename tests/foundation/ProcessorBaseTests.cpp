/*
 * Tests the audio-activity flag and the editor-size settings of Vostrel::ProcessorBase, using a
 * bare host processor and a subclass that exposes its timer callback. Each tick of timer 0 counts
 * as 10 ms of idle time. A flag set by markAudioActive survives ten ticks and lapses on the
 * eleventh, except while the host renders offline or before the processor is marked constructed.
 * The settings tests share one XML file under the user data folder, deleted before and after each
 * test so an instance only sees what its own test wrote.
 */
#include "foundation/ProcessorBase.h"

#include <gtest/gtest.h>

namespace
{
/** A bare processor that lets a test choose whether the host renders offline. */
struct HostProcessor : juce::AudioProcessor
{
    // Every pure virtual of juce::AudioProcessor gets an inert body so the struct can be
    // instantiated; the tests only use the inherited setNonRealtime.
    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Exposes the protected timer callback and the construction marker so a test can step
// ProcessorBase one tick at a time.
struct Base : Vostrel::ProcessorBase
{
    // The second base argument is nullptr; passing constructed as false leaves the processor
    // unmarked, so a test can send ticks that arrive before construction finishes.
    explicit Base (juce::AudioProcessor& p, bool constructed = true) : Vostrel::ProcessorBase (&p, nullptr)
    {
        // Stopping timer 0 leaves tick() as the only thing that advances the idle count, so the
        // tick counts in the tests are exact.
        stopTimer (0);
        if (constructed)
            markProcessorConstructed();
    }
    // Ticks use id 0, the id that ages the flag; OtherTimerIdsDoNothing checks that another id has
    // no effect.
    void tick() { timerCallback (0); }
    using Vostrel::ProcessorBase::markProcessorConstructed;
};

// The expected path is built here independently, so a change to the folder or file name that
// ProcessorBase uses makes the tests fail.
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Varnow Audio")
        .getChildFile ("KORVA Test")
        .getChildFile ("Settings")
        .getChildFile ("KORVA Test.settings");
}

class ProcessorBaseSettings : public ::testing::Test
{
protected:
    // Deleting in both SetUp and TearDown keeps a file left by another test, or by an earlier run,
    // from replacing the default size.
    void SetUp() override { settingsFile().deleteFile(); }
    void TearDown() override { settingsFile().deleteFile(); }
    HostProcessor host;
};
} // namespace

// After ten ticks the idle time reads 100 ms, which is 10 ms per tick. The eleventh tick clears
// the flag and resets the idle time to 0.
TEST (ProcessorBaseFlag, StartsClearAndLapsesOnTheEleventhTick)
{
    HostProcessor host;
    Base base (host);
    EXPECT_FALSE (base.isAudioActive());

    base.markAudioActive();
    for (int tick = 1; tick <= 10; ++tick)
    {
        base.tick();
        ASSERT_TRUE (base.isAudioActive()) << "lapsed early on tick " << tick;
    }
    EXPECT_EQ (base.getAudioIdleMs(), 100);

    base.tick();
    EXPECT_FALSE (base.isAudioActive());
    EXPECT_EQ (base.getAudioIdleMs(), 0);
}

// A markAudioActive every ten ticks (100 ms) restarts the count each time, so across 50 rounds the
// count never reaches the eleventh tick that would clear the flag.
TEST (ProcessorBaseFlag, BlocksEvery100MsKeepItSet)
{
    HostProcessor host;
    Base base (host);
    for (int block = 0; block < 50; ++block)
    {
        base.markAudioActive();
        for (int tick = 0; tick < 10; ++tick)
            base.tick();
        ASSERT_TRUE (base.isAudioActive());
    }
}

// While the host is non-realtime, 1000 ticks leave the flag set. After switching back to real
// time, 11 ticks clear it.
TEST (ProcessorBaseFlag, NeverLapsesWhileRenderingOffline)
{
    HostProcessor host;
    host.setNonRealtime (true);
    Base base (host);
    base.markAudioActive();
    for (int tick = 0; tick < 1000; ++tick)
        base.tick();
    EXPECT_TRUE (base.isAudioActive());

    host.setNonRealtime (false);
    for (int tick = 0; tick < 11; ++tick)
        base.tick();
    EXPECT_FALSE (base.isAudioActive());
}

// Callbacks with id 1 neither age nor clear the flag: after 50 of them the idle time is still 0.
TEST (ProcessorBaseFlag, OtherTimerIdsDoNothing)
{
    HostProcessor host;
    Base base (host);
    base.markAudioActive();
    for (int tick = 0; tick < 50; ++tick)
        base.timerCallback (1);
    EXPECT_TRUE (base.isAudioActive());
    EXPECT_EQ (base.getAudioIdleMs(), 0);
}

// A host may construct the processor off the message thread while the timer already ticks there:
// until the processor says it is constructed, a tick must not reach it (nor lapse the flag).
TEST (ProcessorBaseFlag, TicksBeforeTheProcessorIsConstructedChangeNothing)
{
    HostProcessor host;
    Base base (host, false);
    base.markAudioActive();
    for (int tick = 0; tick < 50; ++tick)
        base.tick();
    EXPECT_TRUE (base.isAudioActive());
    EXPECT_EQ (base.getAudioIdleMs(), 0);

    base.markProcessorConstructed();
    for (int tick = 0; tick < 11; ++tick)
        base.tick();
    EXPECT_FALSE (base.isAudioActive());
}

// Fails unless KORVA_TEST_SANDBOX is set, because the other tests delete the settings file under
// HOME. It then checks that the file lies below HOME and that getSettingsFolder returns the file's
// parent.
TEST_F (ProcessorBaseSettings, FileLivesUnderTheSandboxedUserDataFolder)
{
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("KORVA_TEST_SANDBOX", {}).isNotEmpty());
    EXPECT_TRUE (settingsFile().isAChildOf (home));
    EXPECT_EQ (Vostrel::ProcessorBase::getSettingsFolder(), settingsFile().getParentDirectory());
}

// With no file on disk, the default size comes back, and reading the size does not create the
// file.
TEST_F (ProcessorBaseSettings, DefaultSizeWithoutAFile)
{
    Base base (host);
    base.setDefaultEditorSize (500, 550);
    EXPECT_EQ (base.getSavedEditorSize(), std::make_pair (500, 550));
    EXPECT_FALSE (settingsFile().exists());
}

// saveEditorSize writes at once: while the first instance still lives, the file holds exactly two
// VALUE entries, width 720 and height 792. A second instance then reads those values instead of
// its 500 x 550 default.
TEST_F (ProcessorBaseSettings, SavedSizeIsWrittenAtOnceAndReadByAnotherInstance)
{
    {
        Base first (host);
        first.setDefaultEditorSize (500, 550);
        first.saveEditorSize ({ 720, 792 });
        ASSERT_TRUE (settingsFile().existsAsFile());

        auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        juce::PropertySet onDisk;
        juce::StringPairArray values;
        // The PROPERTIES XML is parsed by hand rather than through ProcessorBase, so the test
        // checks the on-disk format itself.
        for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));
        EXPECT_EQ (values["width"], "720");
        EXPECT_EQ (values["height"], "792");
        EXPECT_EQ (values.size(), 2);
    }

    Base second (host);
    second.setDefaultEditorSize (500, 550);
    EXPECT_EQ (second.getSavedEditorSize(), std::make_pair (720, 792));
}

// A width of "wide" reads as 0 rather than falling back to 500, while the absent height takes the
// default 550.
TEST_F (ProcessorBaseSettings, NonNumericValueReadsAsZeroAndMissingKeyAsDefault)
{
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"width\" val=\"wide\"/></PROPERTIES>\n"));

    Base base (host);
    base.setDefaultEditorSize (500, 550);
    EXPECT_EQ (base.getSavedEditorSize(), std::make_pair (0, 550));
}

// Content that is not XML is ignored as a whole, so both dimensions come from the defaults.
TEST_F (ProcessorBaseSettings, UnreadableFileGivesTheDefault)
{
    settingsFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText ("\x01\x02 not xml at all"));

    Base base (host);
    base.setDefaultEditorSize (500, 550);
    EXPECT_EQ (base.getSavedEditorSize(), std::make_pair (500, 550));
}
