/*
 * Asks the processor once and keeps the answer for later calls.
 */
#include "owner/wide_byte_classes.h"

#ifdef TILLBOK_WIDE_BLOCKS
namespace tillbok {

bool ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace tillbok
#endif
