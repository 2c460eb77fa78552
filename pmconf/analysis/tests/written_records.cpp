// The simulated-PC tests fail on any checkpoint record that the analysis writes
// and its own reader would refuse.
#include <gtest/gtest.h>

#include "analysis/tests/analysis_run.h"

namespace {

const bool installed = [] {
    pmconf_test::SimRun::report_unreadable_record = [](const std::string& what) { ADD_FAILURE() << what; };
    return true;
}();

}  // namespace
