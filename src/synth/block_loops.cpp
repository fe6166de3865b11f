// The block loops as the baseline instruction set runs them.
#define INSTRUCTION_SET plain
#include "synth/block_loops_impl.h"
