#include "LaunchArguments.h"

#include <cstring>

bool LaunchArguments::isAutoStart(int argc, const char* const* argv)
{
    return argc >= 3 && argv && argv[2] && std::strcmp(argv[2], "auto") == 0;
}
