// SHA-256 of bytes and files, for the checksum manifests of the end-to-end
// tests (hexadecimal digests, lower case): the program's own.
#pragma once

#include "util/sha256.h"

namespace testsupport {

using navdigest::Sha256;
using navdigest::sha256_hex;

}  // namespace testsupport
