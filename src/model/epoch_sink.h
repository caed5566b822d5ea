// Where the epoch assembler hands what it has put together. It knows no
// listener but this interface.
#pragma once

#include "model/epoch_detail.h"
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

    // Once the assembler is asked for the epoch detail
    // (EpochAssembler::provide), it hands on every finished epoch and
    // inertial line through these instead, with what it added to them.
    virtual void epoch_detail(const Epoch& epoch, const EpochDetail&) { this->epoch(epoch); }
    virtual void inertial_detail(const InertialSample& sample, const RecordTime&) { inertial(sample); }
};

}  // namespace navdigest
