// Helper of the scenario under Wine: the target numbers a fresh run of the
// program draws, in its order, from the same fixed seed:
//
//   targets <format> <count>    prints <count> targets, one a line

#include "generator.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: targets <format> <count>\n");
        return 2;
    }
    const int kind = std::atoi(argv[1]), count = std::atoi(argv[2]);
    SeedRand(1);
    for (int i = 0; i < count; ++i)
        std::printf("%s\n", NumberText(DrawNumber(kind), QStringLiteral(".")).toUtf8().constData());
    return 0;
}
