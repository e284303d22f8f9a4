// Controller link: start-up, threads, send queue and connection table.
#ifndef NQ_LINK_H
#define NQ_LINK_H

#include "nq_types.h"

NQ_API const char* API_Version();
NQ_API const char* Algo_Version();

#endif
