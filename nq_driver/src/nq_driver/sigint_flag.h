// The one program-wide value of the driver: a signal handler can reach nothing else.
#pragma once

// SIGINT handler: only raises the flag.
extern "C" void on_sigint(int signal);

// Whether SIGINT arrived since the last clear_sigint().
bool sigint_received();

// Lowers the flag; each start of the driver begins with it down.
void clear_sigint();
