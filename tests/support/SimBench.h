// A simulated bus with a zero-time pacer wired to it: pauses take no time, but each one waits until
// the simulated units have answered and the channel has taken the reply.
#pragma once

#include "link/Pacer.h"
#include "sim/SimTransport.h"

struct SimBench {
    SimTransport bus;
    ZeroTimePacer pacer{[this] { bus.Settle(); }};
};
