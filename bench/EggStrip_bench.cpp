// Rebuilding the main view's surfaces for a two-channel recording whose
// second channel is an analysed electroglottogram (a voice gliding between
// 110 and 130 Hz) with its peaks, valleys, cycle marks, cycle values and
// velocity pane shown, at full width (1920 pixels): 290 s against 10 s in
// the same run, in alternating pairs, each at full view and at 115 ms.
//
// "ratio_egg_zoomed" is the median of the per-pair ratios 290 s / 10 s at
// 115 ms (goal: at most 1.5), "ratio_egg_full" the same at full view (goal:
// at most 3). "egg_added_mb" is the peak memory a full-view rebuild of the
// 290 s adds to the process (the median over the iterations; goal: at most
// 10): the heap is given back to the system and the peak resident size reset
// before each measured rebuild, so what the rebuild touches shows in the
// peak. "ratio_egg_full_vs_plain" is the median of the per-pair ratios of
// the 10 s at full view with its analysis shown against the same recording
// with none of it shown (goal: at most 2).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <malloc.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "tests/support/EggSignal.h"

namespace {

constexpr double kRate = 22050.0;

// A kilobyte figure of /proc/self/status ("VmRSS:", "VmHWM:").
double StatusMegabytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atof(line.c_str() + field.size()) / 1024.0;
    return 0.0;
}

// A tone and the gliding electroglottogram, analysed as the EGG command
// leaves them, shown in a view at full width.
struct EggRecording {
    explicit EggRecording(double seconds, bool analysisShown = true) {
        app.tempFolder = bench::WorkFolder("egg-strip-bench").string();
        doc = std::make_unique<vocomet::COrielDoc>(app, prompts);
        vocomet::test::MakeEggRecording(*doc, seconds, kRate, 200);
        if (!analysisShown) {
            vocomet::CChannels& egg = doc->Channel(1);
            egg.drawVelocity = egg.drawPeaks = egg.drawValleys = egg.drawThresholdMarks = 0;
        }
        view = std::make_unique<vocomet::COrielView>(*doc);
        view->resize(1920 + 55 + 20, 700);
        view->show();
        QApplication::processEvents();
        cycles = doc->Channel(1).cycles.GetSize();
    }
    double RebuildMs() {
        view->SetRedraw();
        const auto t0 = bench::Clock::now();
        view->RedrawBuffers();
        return std::chrono::duration<double, std::milli>(bench::Clock::now() - t0).count();
    }
    // The whole recording (spanMs 0) or spanMs around its middle.
    void Show(double spanMs) {
        if (spanMs <= 0.0) {
            view->OnZoomHome();
        } else {
            doc->settings.zoomDuration = spanMs;
            view->ScrollToTime(doc->Channel(0).duration / 2.0 + 12.3);
        }
    }
    // The peak memory one rebuild adds, in megabytes.
    double AddedMegabytes() {
        view->SetRedraw();
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double before = StatusMegabytes("VmRSS:");
        view->RedrawBuffers();
        return StatusMegabytes("VmHWM:") - before;
    }

    vocomet::ApplicationState app;
    bench::QuietPrompts prompts;
    std::unique_ptr<vocomet::COrielDoc> doc;
    std::unique_ptr<vocomet::COrielView> view;
    int cycles = 0;
};

constexpr double kZoomMs = 115.0;

void BM_EggStrip(benchmark::State& state) {
    EggRecording ten(10.0);
    EggRecording longer(290.0);
    EggRecording plain(10.0, false);
    for (EggRecording* r : {&ten, &longer, &plain})  // every first touch behind us
        for (double span : {0.0, kZoomMs}) {
            r->Show(span);
            r->RebuildMs();
        }
    bench::Pairs full, zoomed;  // the 10 s, then the 290 s
    bench::Pairs shown;         // the plain 10 s, then the 10 s with its analysis
    std::vector<double> added;
    for (auto _ : state) {
        ten.Show(0.0);
        longer.Show(0.0);
        const double t = ten.RebuildMs();
        full.Add(t, longer.RebuildMs());
        plain.Show(0.0);
        shown.Add(plain.RebuildMs(), ten.RebuildMs());
        added.push_back(longer.AddedMegabytes());
        ten.Show(kZoomMs);
        longer.Show(kZoomMs);
        const double z = ten.RebuildMs();
        zoomed.Add(z, longer.RebuildMs());
    }
    state.counters["ratio_egg_zoomed"] = zoomed.MedianRatio();
    state.counters["ratio_egg_full"] = full.MedianRatio();
    state.counters["ratio_egg_full_vs_plain"] = shown.MedianRatio();
    state.counters["full_plain_10s_ms"] = bench::Median(shown.yardstick);
    state.counters["egg_added_mb"] = bench::Median(added);
    state.counters["full_290s_ms"] = bench::Median(full.subject);
    state.counters["full_10s_ms"] = bench::Median(full.yardstick);
    state.counters["zoomed_290s_ms"] = bench::Median(zoomed.subject);
    state.counters["zoomed_10s_ms"] = bench::Median(zoomed.yardstick);
    state.counters["cycles_290s"] = longer.cycles;
}
BENCHMARK(BM_EggStrip)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
