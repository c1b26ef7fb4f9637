// A suite whose cases share one copy of the sample data in a scratch folder, made before the suite's
// first case and removed after its last: for the tests whose programs write in their data folder
// (logs, saves, recordings) but need no fresh copy for every case.
#pragma once

#include <gtest/gtest.h>

#include "sample_data.h"
#include "scratch.h"

namespace testutil {

class SampleCopySuite : public ::testing::Test {
protected:
    static inline ScratchDir* dir = nullptr;

    static void SetUpTestSuite() {
        dir = new ScratchDir(false);
        ASSERT_TRUE(copySampleData(dir->path()));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
};

}  // namespace testutil
