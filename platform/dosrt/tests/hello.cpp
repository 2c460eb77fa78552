// The smallest program of the DOS runtime: greets, shows its arguments and ends
// with the status named by its first argument ("hello 3" ends with 3).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    printf("Hello from DOS, %d argument(s)\n", argc - 1);
    for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
    int status = 0;
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') status = argv[1][0] - '0';
    return status;
}
