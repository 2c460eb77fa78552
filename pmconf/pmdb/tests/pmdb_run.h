// Runs the built pmdb in a scratch directory with its standard output and
// standard error kept apart.
#pragma once

#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace pmdb_test {

struct PmdbResult {
    std::string out;
    std::string err;
    int status;
};

PmdbResult run_pmdb(const pmconf_test::ScratchDir& dir, const std::vector<std::string>& args,
                    const std::string& input = "");

// The same for another program of the build (by its name in the build's bin/).
PmdbResult run_built(const std::string& name, const pmconf_test::ScratchDir& dir, const std::vector<std::string>& args,
                     const std::string& input = "");

}  // namespace pmdb_test
