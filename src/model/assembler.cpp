#include "model/assembler.h"

namespace { GTM_RxInfo rx_info; }
uint32_t GT_GTM_Init(const GTM_Options*) { rx_info = {}; return 0; }
uint32_t GT_GTM_New_Message(uint32_t, const void*, uint32_t) { return 0; }
void SendAllOutAndClear() {}
uint32_t GT_GTM_End() { return 0; }
const GTM_RxInfo& GT_GTM_RxInfo() { return rx_info; }
