// The one program-wide value of the driver: a signal handler can reach nothing else.
#ifndef NQ_DRIVER_SIGINT_FLAG_H
#define NQ_DRIVER_SIGINT_FLAG_H

// SIGINT handler: only raises the flag.
extern "C" void on_sigint(int signal);

// Whether SIGINT arrived since the last clear_sigint().
bool sigint_received();

// Lowers the flag; each start of the driver begins with it down.
void clear_sigint();

#endif  // NQ_DRIVER_SIGINT_FLAG_H
