/*
 * One process-wide boolean, true at start, read and changed only through these two functions.
 */
#include "core/runningflag.h"

namespace {
bool g_running = true;
}

bool runningFlag()
{
    return g_running;
}

void setRunningFlag(bool running)
{
    g_running = running;
}
