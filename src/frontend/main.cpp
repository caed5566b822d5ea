#include <cstdio>

int main()
{
    std::printf("navdigest v2.3.6.");
    return 1;
}
