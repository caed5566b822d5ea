#include "util/text.h"

uint32_t GT_UTIL_HexCharToU8(char, uint8_t*) { return 1; }
char* GT_UTIL_StrSep(char** cursor, const char*) { char* t = *cursor; *cursor = nullptr; return t; }
