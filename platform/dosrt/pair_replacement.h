// Replacing a file a user owns on DOS (names in pair_names.h): the new file
// NAME.$NN is a name that was not there, created exclusively; once complete,
// the target becomes NAME.~NN, the new file the target, and the backup goes.
// A commit stopped between its renames leaves the target missing beside the
// pair, which tells by itself that NAME.~NN is the old file: a later run puts
// it back (recover_pair) and removes nothing else.
#pragma once

#include "platform/dosrt/dos.h"

namespace dos {

struct PairReplacement {
    char target[true_name_max];
    char temporary[true_name_max];  // NAME.$NN
    char backup[true_name_max];     // NAME.~NN
};

// What begin_pair gives when the names do not fit or no pair is free (no DOS
// error code).
constexpr int no_free_name = -0x100;

// Picks the first NN where neither NAME.$NN nor NAME.~NN exists and creates
// NAME.$NN exclusively: its handle, the negated DOS error, or no_free_name.
int begin_pair(const char* target, PairReplacement& r);
// Puts the closed, complete NAME.$NN in the target's place: 0, or the negated
// DOS error with the target as it was and NAME.$NN removed.
int commit_pair(PairReplacement& r);
// Removes NAME.$NN (closed by the caller).
void abandon_pair(PairReplacement& r);
// A missing target beside a pair that a stopped commit left gets its old file
// back, and that pair's NAME.$NN goes. Anything else stays as it is.
void recover_pair(const char* target);

}  // namespace dos
