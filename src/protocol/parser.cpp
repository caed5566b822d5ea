#include "protocol/parser.h"

uint32_t GT_PROTO_QBP_Parser(const uint8_t*, uint32_t len, uint32_t* consumed, const uint8_t**, uint32_t* msg_len)
{ *msg_len = 0; *consumed = len; return QBP_PARSER_PACKET_ERROR; }
