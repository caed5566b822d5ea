// Where the epoch assembler hands what it has put together. It knows no
// listener but this interface.
#pragma once

#include "model/records.h"

namespace navdigest {

class EpochSink {
public:
    virtual ~EpochSink() = default;
    // A finished epoch, once, in log order.
    virtual void epoch(const Epoch& epoch) = 0;
    // A base-station position, as it arrives.
    virtual void base_position(const BasePosition&) {}
    // A finished line of inertial samples.
    virtual void inertial(const InertialSample&) {}
};

}  // namespace navdigest
