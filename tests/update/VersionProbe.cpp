// A stand-in executable for the update tests: the build gives each copy its own version note. Run
// with VANTORIX_PROBE_STARTED set, it writes its arguments' count and working folder to that file,
// so a test can see that it was started and where.
#include <unistd.h>

#include <limits.h>
#include <cstdlib>
#include <fstream>

int main() {
    if (const char* marker = std::getenv("VANTORIX_PROBE_STARTED")) {
        char folder[PATH_MAX] = {};
        std::ofstream out(marker);
        out << (getcwd(folder, sizeof folder) ? folder : "") << '\n';
    }
    return 0;
}
