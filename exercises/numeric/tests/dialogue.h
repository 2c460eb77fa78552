// A dialogue with an exercise on a pseudo-terminal, step by step as a user types,
// checked against the exact screen bytes (raw code page 852).
#pragma once

#include <string>
#include <vector>

namespace numeric_tests {

struct Step {
    enum class Kind { screen, answer, key, end_of_input };
    Kind kind;
    std::string text;
};

// What the program writes next ("\n" as the terminal shows it, CR LF).
inline Step screen(std::string text) { return {Step::Kind::screen, std::move(text)}; }
// A line typed after the program's last text showed; the terminal echoes it.
inline Step answer(std::string line) { return {Step::Kind::answer, std::move(line) + "\n"}; }
// A key pressed at a key wait: never echoed.
inline Step key(std::string bytes) { return {Step::Kind::key, std::move(bytes)}; }
// Ctrl-D at the start of a line.
inline Step end_of_input() { return {Step::Kind::end_of_input, {}}; }

struct Dialogue {
    const char* name;
    std::vector<Step> steps;
};

// Runs the program through the steps (it clears the screen first) and checks
// that it wrote exactly what the steps say and ended with status 0.
void expect_dialogue(const char* program, const Dialogue& dialogue);

// The program's output with the given standard input on a pipe.
std::string run_on_pipe(const char* program, const std::string& input);

}  // namespace numeric_tests
