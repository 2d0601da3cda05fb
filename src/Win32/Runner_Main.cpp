#include <cstdio>

int main()
{
    std::fputs("loomwright-runner: no game data yet\n", stderr);
    return 1;
}
