// Mouse tracking into the status window: a 16-channel document with the
// window shown, the cursor moved 2,500 times a run; per move the cursor time
// and, for every shown channel, the value and intensity at the cursor go to
// the window, and the event loop runs once, painting whatever repaints are due
// (Qt coalesces them through its update timer, as it does for real mouse
// moves). "us_per_move" is the time per move (goal: well under a millisecond).
//
// The table widens its columns to their widest texts. The yardstick is the
// same moves with that widening off and the columns as wide as it made them
// ("us_per_move_unwidened": the same painting, no measuring), timed in
// pairs with the moves of the table as shown, the two taking turns to go
// first. "cpu_us_per_move" and "cpu_us_per_move_unwidened" are the same by
// this thread's CPU time, which the other programs of a busy machine do not
// disturb as they do the clock's; "ratio_vs_unwidened" is the median of
// their per-pair ratios (goal: at most 1.05).

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "UiBenchSupport.h"

#include <QApplication>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/StatusTable.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/CStatusWindow.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace {

constexpr int kChannels = 16;
constexpr int kMoves = 2500;

void BM_StatusWindowCursorMoves(benchmark::State& state) {
    vocomet::ApplicationState app;
    app.tempFolder = bench::WorkFolder("status-bench").string();
    bench::QuietPrompts prompts;
    vocomet::COrielDoc doc(app, prompts);
    doc.SetChannelCount(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        vocomet::CChannels& ch = doc.Channel(i);
        ch.name = "Channel " + std::to_string(i + 1);
        ch.unit = "V";
        ch.rate = 22050.0;
        ch.show = 1;
        ch.intensityValid = 1;
        ch.drawIntensity = 1;
    }

    vocomet::CStatusWindow window;
    if (!window.CreateFormControl()) {
        state.SkipWithError("no form");
        return;
    }
    window.resize(900, 520);
    window.show();
    QApplication::processEvents();
    const int view = 0;
    window.ShowDocument(&view, &doc);
    QApplication::processEvents();

    vocomet::GridTableView* table = window.Form()->Table();
    double t = 0.0;
    // Microseconds per move, by the clock and of CPU time.
    struct Times {
        double us = 0.0;
        double cpuUs = 0.0;
    };
    const auto moves = [&] {
        const double cpu = bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        for (int m = 0; m < kMoves; ++m) {
            t += 0.37;
            window.ShowCursorTime(&view, t);
            for (int row = 0; row < kChannels; ++row) {
                window.ShowCursorValue(&view, row, vocomet::kStatusValue, std::sin(t * 0.01 + row));
                window.ShowCursorValue(&view, row, vocomet::kStatusIntensity, 60.0 + std::cos(t * 0.01 + row));
            }
            QApplication::processEvents();
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        return Times{us / kMoves, (bench::ThreadCpuSeconds() - cpu) * 1e6 / kMoves};
    };
    const auto unwidenedMoves = [&] {
        const std::vector<int> widths = bench::ColumnWidths(*table);
        table->SetWidenToTexts(false);
        bench::SetColumnWidths(*table, widths);
        QApplication::processEvents();
        const Times times = moves();
        table->SetWidenToTexts(true);
        QApplication::processEvents();
        return times;
    };
    bench::Pairs pairs, cpuPairs;
    for (auto _ : state) {
        // The two runs of a pair take turns to go first.
        Times unwidened, widened;
        if (pairs.subject.size() % 2 == 0) {
            unwidened = unwidenedMoves();
            widened = moves();
        } else {
            widened = moves();
            unwidened = unwidenedMoves();
        }
        pairs.Add(unwidened.us, widened.us);
        cpuPairs.Add(unwidened.cpuUs, widened.cpuUs);
    }
    state.counters["us_per_move"] = bench::Median(pairs.subject);
    state.counters["us_per_move_unwidened"] = bench::Median(pairs.yardstick);
    state.counters["cpu_us_per_move"] = bench::Median(cpuPairs.subject);
    state.counters["cpu_us_per_move_unwidened"] = bench::Median(cpuPairs.yardstick);
    state.counters["ratio_vs_unwidened"] = cpuPairs.MedianRatio();
}

BENCHMARK(BM_StatusWindowCursorMoves)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace
