// pmdb: lists a kernel file's machine database, merges the copy files that pmconf
// writes, and applies them to a kernel file.
#include <string>
#include <vector>

#include "pmdb/commands.h"

int main(int argc, char** argv) { return pmdb::run_pmdb(std::vector<std::string>(argv + 1, argv + argc)); }
