#ifndef G
#define G
#include "self.fx"
#endif
/* comment #define X */ float4 v; // tail
#define LONG a \
 b \
 c
LONG
