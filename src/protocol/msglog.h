// The message text log ("-msg.csv"): one line per framed message and one per
// run of bad bytes, in input order.
#pragma once

#include <cstdint>

uint32_t GT_PROTO_QBP_CSV_Open(const char* path);
// sender QBP_ERROR_SENDER: key is the parser result, data the bad bytes.
// Otherwise key is the counter key, data the decoded record (or null) and
// length the frame length.
uint32_t GT_PROTO_QBP_CSV_Line(uint32_t sender, uint32_t key, const void* data, uint32_t length);
uint32_t GT_PROTO_QBP_CSV_Close();
