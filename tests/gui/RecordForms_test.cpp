// The device record forms hold Record back while they exist, and only then:
// a form that fails while it is being made leaves Record free.

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <utility>

#include "acquisition/AcquisitionState.h"
#include "gui/FailingAllocation.h"
#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

TEST(RecordForms, AFormThatCannotBeMadeLeavesRecordFree) {
    if (!test::AllocationFailuresAvailable())
        GTEST_SKIP() << "the sanitizer's runtime owns operator new";
    ApplicationState app;
    app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    COrielDoc doc(app, prompts);
    const AcquisitionState& acquisition = app.acquisition;
    const std::pair<const char*, std::function<void()>> forms[] = {
        {"audio box",
         [&] {
             CFormRecordScope form(doc, nullptr, nullptr);
             EXPECT_TRUE(acquisition.RecordingBusy());
         }},
        {"sixteen channels",
         [&] {
             CFormRecordRendal form(doc, prompts);
             EXPECT_TRUE(acquisition.RecordingBusy());
         }},
    };
    for (const auto& [name, make] : forms) {
        SCOPED_TRACE(name);
        make();
        EXPECT_EQ(acquisition.recordFormsOpen, 0);
        // Out of memory once the form holds Record back.
        test::FailAllocationOnceAbove(acquisition.recordFormsOpen);
        EXPECT_THROW(make(), std::bad_alloc);
        test::DisarmAllocationFailure();
        EXPECT_EQ(acquisition.recordFormsOpen, 0);
        EXPECT_FALSE(acquisition.RecordingBusy());
    }
}

}  // namespace
}  // namespace vocomet
