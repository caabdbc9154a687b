// Box2D times every step, island and sub-step with its own clock for its profile, which we never
// read. The system library's clock is a gettimeofday call each time: a good part of a crowded
// step (a quarter in the workload's profile). The library calls its timer through the dynamic
// linker, so the program's own definitions below stand in for it, and the profile reads 0 as it
// does on platforms where Box2D has no clock. A static Box2D (the web's) has no such clock to
// replace, and two definitions would not link there.
#include <box2d/b2_timer.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)

b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }

#endif
