/*
 * Keeps one context for the whole process, created on first use and reset in place.
 */
#include "engine/RunContext.h"

void TRunContext::Clear()
{
    *this = TRunContext();
}

TRunContext &RunContext()
{
    static TRunContext context;
    return context;
}
