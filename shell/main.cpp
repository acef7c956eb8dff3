/*
 * Prints the program's name and the Dravlink version, then returns 0.
 */
#include "dravlink/version.h"

#include <cstdio>

int main()
{
    std::printf("Kelvora (Dravlink %s)\n", dravlink::version());
    return 0;
}
