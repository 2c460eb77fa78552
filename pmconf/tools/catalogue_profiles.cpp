// catalogue-profiles <dir>: writes each machine of the simulated PC's catalogue
// as the profile file <dir>/<name>.toml, headed by a comment with the road of
// the analysis it takes; the examples that the package installs.
#include <cstdio>
#include <string>

#include "simpc/catalogue.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: catalogue-profiles <dir>\n");
        return 2;
    }
    for (const simpc::CatalogueEntry& entry : simpc::catalogue()) {
        std::string path = std::string(argv[1]) + "/" + entry.name + ".toml";
        std::FILE* file = std::fopen(path.c_str(), "w");
        if (file == nullptr) {
            std::perror(path.c_str());
            return 1;
        }
        const char* toml = entry.toml;
        if (*toml == '\n') ++toml;  // the catalogue's raw strings start on their own line
        bool written = std::fprintf(file, "# %s\n%s", entry.summary, toml) >= 0;
        if (std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "catalogue-profiles: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
