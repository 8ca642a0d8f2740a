#include "app/LogEntryBuilders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>

#include "core/DataFileReads.h"
#include "core/NativeReaders.h"
#include "support/DocumentFixture.h"
#include "support/FailingReads.h"
#include "support/NativeFixtureWriter.h"

namespace vocomet {
namespace {

// A document of two channels in memory: "Audio" at 10 kHz (sample k = k),
// "EGG" at 5 kHz (sample k = -k), both 100 ms, the EGG channel calibrated
// as 2x + 1.
class LogEntryBuildersTest : public test::DocumentTest {
protected:
    void SetUp() override {
        test::DocumentTest::SetUp();
        doc->SetTitle("take1.vcm");
        doc->SetChannelCount(2);
        doc->dataLoaded = 1;
        Fill(doc->Channel(0), "Audio", 10000.0, 1.0f);
        Fill(doc->Channel(1), "EGG", 5000.0, -1.0f);
        doc->Channel(1).calC = 2.0;
        doc->Channel(1).calD = 1.0;
    }

    static void Fill(CChannels& ch, const char* name, double rate, float sign) {
        ch.name = name;
        ch.rate = rate;
        ch.duration = 100.0;
        ch.sampleCount = rate / 10.0;
        ch.show = 1;
        ch.samples = platform::FloatBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
        for (std::size_t k = 0; k < ch.samples.size(); ++k)
            ch.samples[k] = sign * static_cast<float>(k);
    }

    void Select(double start, double end) {
        for (int i = 0; i < 2; ++i) {
            doc->Channel(i).selStartTime = start;
            doc->Channel(i).selEndTime = end;
        }
    }

    // Cycles whose rising crossings are at the given times, each closing 3 ms later.
    void SetCycles(std::initializer_list<double> rises) {
        CChannels& egg = doc->Channel(1);
        egg.cycles = {};
        int i = 0;
        for (double t : rises) {
            ArrayCycle c;
            c.criterionRise.time = t;
            c.criterionFall.time = t + 3.0;
            c.cq = 0.1 * ++i;
            c.cqH = c.cq + 1;
            c.cqPM = c.cq + 2;
            c.cqHT = c.cq + 3;
            c.velocityMax.value = 100.0 * i;
            c.velocityMax.time = t + 1.0;
            egg.cycles.Add(c);
        }
        egg.cyclesValid = 1;
        doc->settings.egg.channel = 1;
    }
};

TEST_F(LogEntryBuildersTest, MarkerEntryNamesTheShownChannelsAndCalibratesTheirValues) {
    doc->Channel(0).SetAnchorTime(4.0);  // sample 40: 40
    doc->Channel(1).SetAnchorTime(4.0);  // sample 20: -20
    const LogEntry e = MarkerEntry(*doc);
    EXPECT_EQ(e.source, "take1.vcm");
    EXPECT_EQ(e.description, "Marker Entry: time ,Audio ,EGG");
    ASSERT_EQ(e.count, 3);
    EXPECT_EQ(e.values, (std::vector<double>{4.0, 40.0, -39.0}));

    // Channel 0 hidden: its marker time still comes first.
    doc->Channel(0).show = 0;
    const LogEntry hidden = MarkerEntry(*doc);
    EXPECT_EQ(hidden.description, "Marker Entry: time ,EGG");
    EXPECT_EQ(hidden.values, (std::vector<double>{4.0, -39.0}));
}

// Channels of one rate and other lengths share the view's time axis: a
// time past a shorter channel's last sample is no time of that channel, and
// its last sample is not its value there.
TEST_F(LogEntryBuildersTest, ATimePastAShorterChannelsEndEntersNothingAndSaysWhere) {
    const auto shorten = [&](int i, double ms) {
        CChannels& ch = doc->Channel(i);
        ch.duration = ms;
        ch.sampleCount = ch.rate * ms / 1000.0;
    };
    const auto refusal = [](const std::function<void()>& build) -> std::string {
        try {
            build();
        } catch (const platform::FileException& e) {
            return e.what();
        }
        return "(entered)";
    };
    const auto mark = [&](double t) {
        for (int i = 0; i < 2; ++i)
            doc->Channel(i).SetAnchorTime(t);
    };

    shorten(1, 50.0);  // EGG: 250 samples
    // The EGG channel's velocity: its last value is no velocity past its end.
    doc->settings.egg.channel = 1;
    CChannels& egg = doc->Channel(1);
    egg.velocity = DoubleBlock::Allocate(250);
    egg.velocityCount = 250;
    for (std::size_t k = 0; k < 250; ++k)
        egg.velocity[k] = 0.5 * static_cast<double>(k);
    const auto eggEntry = [&] { return EggMarkerEntry(*doc).value().values; };
    mark(40.0);
    EXPECT_EQ(MarkerEntry(*doc).values, (std::vector<double>{40.0, 400.0, -399.0}));
    EXPECT_EQ(eggEntry(), (std::vector<double>{40.0, -399.0, 100.0}));
    mark(70.0);
    EXPECT_EQ(refusal([&] { MarkerEntry(*doc); }), "The channel \"EGG\" ends at 50 ms, before 70 ms");
    EXPECT_EQ(refusal([&] { eggEntry(); }), "The channel \"EGG\" ends at 50 ms, before 70 ms");
    Select(40.0, 50.0);
    EXPECT_EQ(DataSelectionEntries(*doc, 2.0).size(), 5u);
    Select(45.0, 55.0);
    EXPECT_EQ(refusal([&] { DataSelectionEntries(*doc, 2.0); }), "The channel \"EGG\" ends at 50 ms, before 51 ms");

    // The first channel the shorter one: the entry's time is where the
    // marker stands on the axis, not where the first channel ends.
    shorten(1, 100.0);
    shorten(0, 50.0);
    mark(70.0);
    EXPECT_EQ(refusal([&] { MarkerEntry(*doc); }), "The channel \"Audio\" ends at 50 ms, before 70 ms");
    doc->Channel(0).show = 0;
    EXPECT_EQ(MarkerEntry(*doc).values, (std::vector<double>{70.0, -699.0}));
}

TEST_F(LogEntryBuildersTest, DurationEntry) {
    Select(12.5, 20.0);
    const LogEntry e = DurationEntry(*doc);
    EXPECT_EQ(e.description, "Duration Entry: start, end, duration ");
    EXPECT_EQ(e.values, (std::vector<double>{12.5, 20.0, 7.5}));
}

TEST_F(LogEntryBuildersTest, RowCountTable) {
    const struct {
        double start, end, step;
        std::int64_t rows;
    } cases[] = {
        {0.0, 10.0, 2.0, 5},   {30.0, 40.0, 2.0, 5},   {0.0, 1.0, 0.1, 10}, {5.3, 6.3, 0.1, 10},
        {0.7, 1.7, 0.1, 10},   {0.0, 60000.0, 1.0, 60000}, {0.0, 9.0, 2.0, 5}, {0.0, 10.0, 0.0, 0},
        {0.0, 10.0, -1.0, 0},  {5.0, 5.0, 1.0, 0},     {0.0, 10.0, std::nan(""), 0},
        {0.0, 10.0, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DataSelectionRowCount(c.start, c.end, c.step), c.rows) << c.start << ".." << c.end << " / " << c.step;
}

TEST_F(LogEntryBuildersTest, DataSelectionRowsSitAtStartPlusIStep) {
    Select(30.0, 40.0);
    doc->Channel(0).valueAtCursor = 123.0;
    const std::vector<LogEntry> entries = DataSelectionEntries(*doc, 2.0);
    ASSERT_EQ(entries.size(), 5u);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const double t = 30.0 + 2.0 * static_cast<double>(i);
        EXPECT_EQ(entries[i].description, "Data Selection Entry: time ,Audio ,EGG");
        ASSERT_EQ(entries[i].count, 3);
        EXPECT_EQ(entries[i].values[0], t);
        EXPECT_EQ(entries[i].values[1], t * 10.0);             // sample t x 10 kHz
        EXPECT_EQ(entries[i].values[2], 2.0 * -(t * 5.0) + 1);  // calibrated
    }
    // The value shown at the cursor is not disturbed.
    EXPECT_EQ(doc->Channel(0).valueAtCursor, 123.0);
    EXPECT_TRUE(DataSelectionEntries(*doc, 0.0).empty());
    EXPECT_TRUE(DataSelectionEntries(*doc, -2.0).empty());
}

TEST_F(LogEntryBuildersTest, EggAllGivesOneEntryPerCycleButTheLast) {
    SetCycles({10.0, 20.0, 30.0});
    const std::vector<LogEntry> entries = EggAllEntries(*doc);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].description,
              "EGG Entries:TCstart, TCend, TOend, CQ, CQ_H, CQ_PM, CQ_HT, peak_Vel, peak_Vel_Time ");
    EXPECT_EQ(entries[0].values, (std::vector<double>{10.0, 13.0, 20.0, 0.1, 1.1, 2.1, 3.1, 100.0, 11.0}));
    EXPECT_EQ(entries[1].values[0], 20.0);
    EXPECT_EQ(entries[1].values[2], 30.0);

    SetCycles({10.0});
    EXPECT_TRUE(EggAllEntries(*doc).empty());
    SetCycles({});
    EXPECT_TRUE(EggAllEntries(*doc).empty());
    SetCycles({10.0, 20.0, 30.0});
    doc->Channel(1).cyclesValid = 0;
    EXPECT_TRUE(EggAllEntries(*doc).empty());
    doc->Channel(1).cyclesValid = 1;
    doc->settings.egg.channel = 5;  // not a channel in use
    EXPECT_TRUE(EggAllEntries(*doc).empty());
    EXPECT_FALSE(EggMarkerEntry(*doc).has_value());
}

TEST_F(LogEntryBuildersTest, EggSelectionTakesCyclesStrictlyInside) {
    SetCycles({10.0, 20.0, 30.0, 40.0, 50.0});
    // 10 starts exactly at the selection start: out; 40 ends at 43, after the end.
    Select(10.0, 42.0);
    std::vector<LogEntry> entries = EggSelectionEntries(*doc);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].values[0], 20.0);
    EXPECT_EQ(entries[1].values[0], 30.0);
    // The last cycle never makes an entry, inside the selection or not.
    Select(0.0, 100.0);
    entries = EggSelectionEntries(*doc);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries.back().values[0], 40.0);
}

TEST_F(LogEntryBuildersTest, EggMarkerEntryTakesTheVelocityAtTheMarker) {
    SetCycles({10.0, 20.0});
    CChannels& egg = doc->Channel(1);
    egg.SetAnchorTime(10.0);  // sample 50: -50
    egg.velocity = DoubleBlock::Allocate(500);
    egg.velocityCount = 500;
    for (std::size_t k = 0; k < 500; ++k)
        egg.velocity[k] = 0.5 * static_cast<double>(k);
    egg.velocityAtCursor = 7.0;
    const std::optional<LogEntry> e = EggMarkerEntry(*doc);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->description, "EGG Entries: time, value, peak Velocity");
    EXPECT_EQ(e->values, (std::vector<double>{10.0, -99.0, 25.0}));  // velocity sample 50, not calibrated
    EXPECT_EQ(egg.velocityAtCursor, 7.0);
}

TEST_F(LogEntryBuildersTest, LongTitlesAndNamesAreCut) {
    doc->SetTitle(std::string(400, 't'));
    doc->Channel(0).name = std::string(200, 'a');
    doc->Channel(1).name = std::string(200, 'b');
    const LogEntry e = MarkerEntry(*doc);
    EXPECT_EQ(e.source.size(), kLogTextBytes);
    EXPECT_EQ(e.description.size(), kLogTextBytes);
    EXPECT_EQ(e.description.rfind("Marker Entry: time ,aaa", 0), 0u);
}

// A shown channel that holds no samples (an empty channel of a file read
// channel by channel, in memory or kept in the data file): an entry that
// needs its value fails naming the channel, never entering the value last
// stored at its cursor or marker. The entries that need no such value are
// made as before.
TEST_F(LogEntryBuildersTest, AnEntryOfAChannelWithoutSamplesFailsNamingIt) {
    const std::string dataPath = PathIn("frames.dat");
    {
        platform::File data(dataPath, platform::File::Mode::Create);
        const float frames[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        data.WriteAt(0, frames, sizeof frames);
    }
    SetCycles({10.0, 20.0});
    doc->Channel(0).SetAnchorTime(10.0);
    for (const bool fileBacked : {false, true}) {
        SCOPED_TRACE(fileBacked ? "kept in the data file" : "in memory");
        CChannels& egg = doc->Channel(1);
        egg.SetAnchorTime(10.0);
        Select(10.0, 14.0);
        egg.samples.Free();
        egg.sampleCount = 0;
        egg.sourceFile = fileBacked ? std::make_shared<platform::File>(dataPath, platform::File::Mode::Read) : nullptr;
        egg.stride = 2;
        egg.channelNumber = 2;
        egg.valueAtCursor = 0.777;
        egg.valueAtMarker = 0.777;

        const struct {
            const char* command;
            std::function<std::vector<LogEntry>()> build;
        } kinds[] = {
            {"Enter at Marker", [&] { return std::vector<LogEntry>{MarkerEntry(*doc)}; }},
            {"Enter Data Selection", [&] { return DataSelectionEntries(*doc, 1.0); }},
            {"Enter EGG at Marker", [&] { return std::vector<LogEntry>{EggMarkerEntry(*doc).value()}; }},
        };
        for (const auto& kind : kinds) {
            SCOPED_TRACE(kind.command);
            try {
                const std::vector<LogEntry> entries = kind.build();
                ADD_FAILURE() << "entered " << (entries.empty() || entries[0].values.size() < 2
                                                    ? std::string("nothing")
                                                    : std::to_string(entries[0].values.back()));
            } catch (const platform::FileException& e) {
                EXPECT_EQ(std::string(e.what()), "The channel \"EGG\" holds no samples");
            }
        }
        EXPECT_EQ(egg.valueAtCursor, 0.777);

        // Hidden, it is no part of the entries.
        egg.show = 0;
        const LogEntry marker = MarkerEntry(*doc);
        EXPECT_EQ(marker.values, (std::vector<double>{10.0, 100.0}));
        EXPECT_EQ(DataSelectionEntries(*doc, 1.0).size(), 4u);
        EXPECT_EQ(EggAllEntries(*doc).size(), 1u);
        egg.show = 1;
    }
}

// The same for a file whose channels are stored one after the other, its
// "EGG" channel empty, as it opens.
TEST_F(LogEntryBuildersTest, AnEmptyChannelOfAFileIsNoValueOfTheLog) {
    test::FixtureFile f;
    f.layout = test::FixtureLayout::KovPcFloat;
    f.channels.push_back(test::RampChannel("Audio", 1000.0, 100, 0.5f, 0.01f));
    f.channels.push_back(test::RampChannel("EGG", 1000.0, 0, 0.0f, 0.0f));
    const std::string path = PathIn("empty-egg.vcm");
    test::WriteNativeFixture(path, f);
    doc = std::make_unique<COrielDoc>(app, prompts);
    RegisterNativeReaders(doc->Formats());
    ASSERT_TRUE(doc->OnOpenDocument(path)) << prompts.LastMessage();
    ASSERT_EQ(doc->GetChannelCount(), 2);
    ASSERT_EQ(doc->Channel(1).sampleCount, 0.0);
    for (int i = 0; i < 2; ++i) {
        CChannels& ch = doc->Channel(i);
        ch.SetAnchorTime(10.0);
        ch.SetCursorTime(14.0);
        ch.UpdateSelection();
        ch.valueAtCursor = 0.777;
        ch.valueAtMarker = 0.777;
    }
    EXPECT_THROW(MarkerEntry(*doc), platform::FileException);
    EXPECT_THROW(DataSelectionEntries(*doc, 1.0), platform::FileException);
    doc->Channel(1).show = 0;
    EXPECT_FLOAT_EQ(static_cast<float>(MarkerEntry(*doc).values.at(1)), 0.5f + 0.01f * 10);
}

// A recording kept on disk whose scratch copy fails: an entry that needs a
// sample the file no longer gives fails with the file and why, never with
// a value the recording does not hold (the one last read at the cursor).
TEST_F(LogEntryBuildersTest, AnEntryOfASampleThatCannotBeReadFailsWithTheFileAndWhy) {
    const std::string path = PathIn("long.vcm");
    test::WriteNativeFixture(path, test::LongAudioAndEgg(0.5f, -0.25f));
    doc = std::make_unique<COrielDoc>(app, prompts);
    RegisterNativeReaders(doc->Formats());
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_TRUE(doc->Channel(0).IsFileBacked());
    ASSERT_TRUE(doc->GetDataFile()->WaitForBackgroundFill());
    const std::string scratch = doc->GetDataFile()->GetFilePath();
    ASSERT_NE(scratch, path);
    doc->settings.egg.channel = 1;
    for (int i = 0; i < 2; ++i) {
        CChannels& ch = doc->Channel(i);
        ch.SetAnchorTime(100.0);
        ch.SetCursorTime(104.0);
        ch.UpdateSelection();
        ch.valueAtCursor = 0.777;
    }

    const struct {
        const char* command;
        std::function<std::vector<LogEntry>()> build;
        std::vector<double> firstValues;  // what the file holds
    } kinds[] = {
        {"Enter at Marker", [&] { return std::vector<LogEntry>{MarkerEntry(*doc)}; },
         {100.0, 0.5f + 1e-6f * 100.0f, -0.25f + 1e-6f * 100.0f}},
        {"Enter Data Selection", [&] { return DataSelectionEntries(*doc, 1.0); },
         {100.0, 0.5f + 1e-6f * 100.0f, -0.25f + 1e-6f * 100.0f}},
        {"Enter EGG at Marker", [&] { return std::vector<LogEntry>{EggMarkerEntry(*doc).value()}; },
         {100.0, -0.25f + 1e-6f * 100.0f}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.command);
        const std::vector<LogEntry> entries = kind.build();
        ASSERT_FALSE(entries.empty());
        for (std::size_t v = 0; v < kind.firstValues.size(); ++v)
            EXPECT_DOUBLE_EQ(entries[0].values[v], kind.firstValues[v]) << "value " << v;
    }

    // Another program cuts the scratch copy to its first 50 frames.
    std::filesystem::resize_file(scratch, 50 * 2 * 4);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.command);
        try {
            kind.build();
            ADD_FAILURE() << "no failure";
        } catch (const DataFileCutShort& e) {
            EXPECT_EQ(std::string(e.what()), "The scratch copy \"" + scratch + "\" of \"" + path +
                                                 "\" was cut short by another program: 50 of 301000 frames remain");
        }
    }

    // The disk fails.
    if (!test::FailReadsOf(scratch))
        GTEST_SKIP() << "no file here whose reads fail with EIO";
    const std::string why = "Cannot read \"" + path + "\" from its scratch copy \"" + scratch + "\": " + std::strerror(EIO);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.command);
        try {
            kind.build();
            ADD_FAILURE() << "no failure";
        } catch (const platform::FileException& e) {
            EXPECT_EQ(std::string(e.what()), why);
        }
    }
}

}  // namespace
}  // namespace vocomet
