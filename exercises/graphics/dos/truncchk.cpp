// TRUNCCHK: a helper of the DOS graphics tests: prints truncate_to_int of each
// real of the shared table (tests/truncation_cases.h), one whole number a line,
// as the DOS build converts them.
#include <stdio.h>

#include "graphics/graphlib/graphlib.h"
#include "graphics/tests/truncation_cases.h"

int main()
{
    for (const graphics_test::TruncationCase& c : graphics_test::truncation_cases)
        printf("%d\n", graphics::truncate_to_int(c.value));
    return 0;
}
