// What a random exercise shows: its matrices as the programs write them.
#pragma once

#include <string>
#include <vector>

#include "common/tests/screen_text.h"

namespace randomtests {

using exercisetests::clear_screen_sequence;
using exercisetests::cp852;
using exercisetests::on_terminal;

using Matrix = std::vector<std::vector<int>>;

// A matrix as the programs write it: every row on a new line, every value after a tab.
inline std::string rows_text(const Matrix& m)
{
    std::string text;
    for (const auto& row : m) {
        text += '\n';
        for (int value : row) text += "\t" + std::to_string(value);
    }
    return text;
}

}  // namespace randomtests
